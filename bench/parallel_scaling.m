## parallel_scaling (plugin_dir)
## parallel_scaling (plugin_dir, workers, runs)
##
## Times 32 frame files smoothed by drift (stackwarp_frames, 512 x 512 x 3
## pictures, 16 steps each) in this one process and on WORKERS (default
## [1 2 4 8]) local worker processes of the parallel package
## (stackwarp_frames_parcellfun), and prints a table of the medians of RUNS
## (default 5) runs of each, taken in turns, with the speed-up against one
## process. Every run's results are checked to be the same bits as those of
## the one process. The machine's free cores bound what the workers can
## gain: run it pinned to cores that nothing else uses, e.g.
##   taskset -c 4-11 octave-cli --eval "parallel_scaling ('build/bench/oct')"
function parallel_scaling (plugin_dir, workers, runs)
  if (nargin < 2)
    workers = [1 2 4 8];
  endif
  if (nargin < 3)
    runs = 5;
  endif
  here = fileparts (mfilename ("fullpath"));
  addpath (plugin_dir, fullfile (fileparts (here), "examples"));
  pkg load parallel;

  files = 32;
  steps = 16;
  work_dir = tempname ();
  mkdir (work_dir);
  unwind_protect
    in_files = arrayfun (@(i) fullfile (work_dir, sprintf ("frame%02d.mat", i)), 1:files, "UniformOutput", false);
    reference = strrep (in_files, "frame", "reference");
    out_files = strrep (in_files, "frame", "result");
    rand ("state", 18);
    for i = 1:files
      frame = rand (512, 512, 3);
      save ("-v6", in_files{i}, "frame");
    endfor

    ## Column 1: one process; then one column per worker count.
    seconds = zeros (runs, 1 + numel (workers));
    for run = 1:runs
      t = tic ();
      stackwarp_frames (in_files, reference, [], steps);
      seconds(run, 1) = toc (t);
      for j = 1:numel (workers)
        done = out_files(cellfun (@isfile, out_files));
        if (! isempty (done))
          delete (done{:});
        endif
        t = tic ();
        stackwarp_frames_parcellfun (workers(j), in_files, out_files, [], steps);
        seconds(run, 1 + j) = toc (t);
        if (! same_results (reference, out_files))
          error ("parallel_scaling: the results on %d workers differ from those of one process", workers(j));
        endif
      endfor
    endfor
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, "local");
    rmdir (work_dir, "s");
  end_unwind_protect

  median_seconds = median (seconds, 1);
  printf ("\n%d files of 512 x 512 x 3 doubles, %d steps of driftmap + bilistack each,\n", files, steps);
  printf ("on %d cores available to this process; medians of %d runs, s\n\n", nproc (), runs);
  printf ("| processes | time, s | speed-up | files/s | same bits |\n|---|---|---|---|---|\n");
  printf ("| one process, no workers | %.2f | 1.00 | %.1f | (reference) |\n", median_seconds(1),
          files / median_seconds(1));
  for j = 1:numel (workers)
    printf ("| %d worker%s (parcellfun) | %.2f | %.2f | %.1f | yes |\n", workers(j), "s"(workers(j) > 1),
            median_seconds(1 + j), median_seconds(1) / median_seconds(1 + j), files / median_seconds(1 + j));
  endfor
endfunction

function same = same_results (a_files, b_files)
  same = true;
  for i = 1:numel (a_files)
    a = load (a_files{i});
    b = load (b_files{i});
    same = same && isequal (size (a.result), size (b.result)) ...
           && isequal (typecast (a.result(:), "uint64"), typecast (b.result(:), "uint64"));
  endfor
endfunction
