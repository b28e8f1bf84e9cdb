## stack_cutting (plugin_dir)
## stack_cutting (plugin_dir, runs)
##
## When does cutting a stack that is already in memory over parcellfun's
## local workers pay? Times, as medians of RUNS (default 3) runs taken in
## turns: one bilistack call on a whole stack against the stack cut along its
## third dimension into one part per worker (mat2cell, parcellfun, cat), for
## stacks and point sets of a few sizes and 2, 4 and 8 workers; then the
## drift smoothing of the demo (16 steps of driftmap and bilistack) on 8
## pictures in memory, one after another against one picture per call on 4
## and 8 workers. Every cut result is checked to be the one call's bits.
## Needs the parallel package and free cores.
function stack_cutting (plugin_dir, runs)
  if (nargin < 2)
    runs = 3;
  endif
  here = fileparts (mfilename ("fullpath"));
  addpath (plugin_dir, fullfile (fileparts (here), "demo"));
  pkg load parallel;
  rand ("state", 7);

  printf ("| stack | points | one call, s | 2 workers, s | 4 workers, s | 8 workers, s |\n|---|---|---|---|---|---|\n");
  cases = {[500 500 400], [500 500]; [500 500 400], [50 50]; [500 500 40], [500 500]; [100 100 4000], [100 100]};
  for c = 1:rows (cases)
    stack = rand (cases{c, 1});
    [X, Y] = meshgrid (linspace (1, cases{c, 1}(2), cases{c, 2}(2)), linspace (1, cases{c, 1}(1), cases{c, 2}(1)));
    X += 0.3;
    Y += 0.2;
    workers = [2 4 8];
    seconds = zeros (runs, 1 + numel (workers));
    for run = 1:runs
      t = tic ();
      reference = bilistack (stack, X, Y);
      seconds(run, 1) = toc (t);
      for w = 1:numel (workers)
        n = workers(w);
        counts = diff (round (linspace (0, size (stack, 3), n + 1)));
        t = tic ();
        parts = mat2cell (stack, rows (stack), columns (stack), counts);
        J = parcellfun (n, @(S) bilistack (S, X, Y), parts, "UniformOutput", false, "VerboseLevel", 0);
        J = cat (3, J{:});
        seconds(run, 1 + w) = toc (t);
        if (! isequal (typecast (J(:), "uint64"), typecast (reference(:), "uint64")))
          error ("stack_cutting: the cut stack gave other bits");
        endif
        clear parts J;
      endfor
    endfor
    printf ("| %s | %s | %.2f | %.2f | %.2f | %.2f |\n", strjoin (arrayfun (@num2str, cases{c, 1}, "UniformOutput", false), " x "),
            strjoin (arrayfun (@num2str, cases{c, 2}, "UniformOutput", false), " x "), median (seconds, 1));
    fflush (stdout);
    clear stack reference X Y;
  endfor

  frames = arrayfun (@(i) rand (512, 512, 3), 1:8, "UniformOutput", false);
  smooth = @(I) smooth_by_drift (I, -0.005, 16);
  seconds = zeros (runs, 3);
  for run = 1:runs
    t = tic ();
    reference = cellfun (smooth, frames, "UniformOutput", false);
    seconds(run, 1) = toc (t);
    for w = 1:2
      t = tic ();
      results = parcellfun (4 * w, smooth, frames, "UniformOutput", false, "VerboseLevel", 0);
      seconds(run, 1 + w) = toc (t);
      if (! isequal (results, reference))
        error ("stack_cutting: the smoothing on workers gave other results");
      endif
    endfor
  endfor
  printf ("\n| 8 pictures 512 x 512 x 3, 16 steps of smoothing each | one process, s | 4 workers, s | 8 workers, s |\n|---|---|---|---|\n");
  printf ("| | %.2f | %.2f | %.2f |\n", median (seconds, 1));
endfunction
