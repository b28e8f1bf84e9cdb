## status = parallel_check (plugin_dir, examples_dir)
##
## The examples that spread frame files over processes, with the plug-ins
## built in PLUGIN_DIR: stackwarp_frames_parcellfun on three local workers
## and stackwarp_frames_parfor (a plain loop in Octave) must write, for every
## file, the same bits as stackwarp_frames in this process; every frame must
## have been changed by its smoothing; a stack cut into parts along its third
## dimension, on three workers, must give the bits of one bilistack call; and
## a file that cannot be read must end the run with an error that names it.
## Returns 0 when all is well, 1 otherwise, and 77 (skipped) without the
## parallel package or where it cannot run a job without the plug-ins.
function status = parallel_check (plugin_dir, examples_dir)
  status = 1;
  if (isempty (pkg ("list", "parallel")))
    printf ("SKIPPED: the parallel package is not installed (Debian: apt-get install octave-parallel)\n");
    status = 77;
    return;
  endif
  pkg load parallel;
  ## A job without the plug-ins first: a package whose workers cannot run
  ## one cannot run the examples either (in the arm64 roots under qemu, its
  ## workers fail to save and load values on their pipes: "could not save
  ## variable.").
  try
    doubled = parcellfun (2, @(x) 2 * x, {1, 2, 3}, "VerboseLevel", 0);
  catch err
    doubled = err.message;
  end_try_catch
  if (! isequal (doubled, [2 4 6]))
    printf (["SKIPPED: this parallel package's parcellfun cannot run a job without the plug-ins here " ...
             "(parcellfun (2, @(x) 2 * x, {1, 2, 3}) gave %s): the examples cannot run with it\n"], disp (doubled)(1:end-1));
    status = 77;
    return;
  endif
  addpath (plugin_dir, examples_dir);
  folder = tempname ();
  mkdir (folder);
  unwind_protect
    [in_files, reference] = write_test_frames (folder);
    bad = 0;
    for i = 1:numel (in_files)
      before = load (in_files{i});
      after = load (reference{i});
      if (isequal (before.frame, after.result))
        printf ("%s is unchanged by its smoothing\n", in_files{i});
        bad += 1;
      endif
    endfor

    mkdir (fullfile (folder, "parcellfun"));
    out_files = strrep (in_files, [filesep "frames" filesep], [filesep "parcellfun" filesep]);
    seconds = stackwarp_frames_parcellfun (3, in_files, out_files);
    if (! (isequal (size (seconds), size (in_files)) && all (seconds > 0)))
      printf ("parcellfun: the times per file are %s\n", mat2str (seconds));
      bad += 1;
    endif
    bad += same_results (reference, out_files, "parcellfun on 3 workers");

    mkdir (fullfile (folder, "parfor"));
    out_files = strrep (in_files, [filesep "frames" filesep], [filesep "parfor" filesep]);
    stackwarp_frames_parfor (in_files, out_files);
    bad += same_results (reference, out_files, "parfor");

    ## One long stack in memory, cut along its third dimension: each image's
    ## samples depend only on that image and the points.
    rand ("state", 7);
    stack = rand (30, 20, 11);
    X = 1 + 19.5 * rand (40, 3);
    Y = 1 + 29.5 * rand (40, 3);
    X(1) = NaN;
    whole = bilistack (stack, X, Y);
    parts = parcellfun (3, @(S) bilistack (S, X, Y), mat2cell (stack, 30, 20, [4 4 3]), "UniformOutput", false);
    if (! same_bits ({whole}, {cat(3, parts{:})}))
      printf ("a stack cut into three parts on three workers gives other bits than in one call\n");
      bad += 1;
    endif

    missing = fullfile (folder, "no such frame.mat");
    bad += raises_naming (@() stackwarp_frames_parcellfun (2, [in_files(1) {missing}], {tempname(), tempname()}),
                          "no such frame.mat", "parcellfun on a missing file");
    status = double (bad > 0);
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, "local");
    rmdir (folder, "s");
  end_unwind_protect
endfunction
