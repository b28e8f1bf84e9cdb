## status = stackwarp_build_check (source_dir, folder, name, ...)
##
## Builds the plug-ins with stackwarp_build.m of SOURCE_DIR into a fresh
## FOLDER, with Octave's own mex, checks that it says what it compiles, and
## runs the %! tests of each plug-in NAME and stackwarp_selftest from there.
## Returns 0 when all of them passed, 1 otherwise, for use as an exit status.
function status = stackwarp_build_check (source_dir, folder, varargin)
  if (exist (folder, "dir"))
    confirm_recursive_rmdir (false, "local");
    rmdir (folder, "s");
  endif
  addpath (source_dir);
  report = evalc ("built = stackwarp_build (folder);");
  printf ("%s", report);
  status = 1;
  if (! strcmp (built, folder))
    printf ("stackwarp_build returned '%s', not '%s'\n", built, folder);
    return;
  endif
  ## It says what it compiles while it does: a line for each plug-in, in turn.
  for i = 1:numel (varargin)
    if (isempty (strfind (report, sprintf ("stackwarp_build: compiling %s (%d of %d", varargin{i}, i, numel (varargin)))))
      printf ("stackwarp_build did not say that it compiles %s\n", varargin{i});
      return;
    endif
  endfor
  status = double (isempty (varargin));
  for i = 1:numel (varargin)
    status = max (status, run_octave_tests (folder, varargin{i}));
  endfor
  ## The self-test that its last line names passes on what it built.
  status = max (status, run_selftest_check (source_dir, folder, "pass"));
endfunction
