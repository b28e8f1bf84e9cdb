## status = run_octave_tests (mex_dir, name)
##
## Runs the %! tests of NAME's file in MEX_DIR against the plug-in built
## there. Returns 0 when there were tests and all of them passed, 1 otherwise,
## for use as an exit status.
function status = run_octave_tests (mex_dir, name)
  addpath (mex_dir);
  built = which (name);
  [~, ~, ext] = fileparts (built);
  if (! strcmp (ext, ".mex"))
    printf ("%s resolves to '%s', not to the built plug-in\n", name, built);
    status = 1;
    return;
  endif
  [n_passed, n_tests] = test (fullfile (mex_dir, [name ".m"]), "quiet", stdout);
  printf ("%s: %d passed, %d failed\n", name, n_passed, n_tests - n_passed);
  status = double (n_tests == 0 || n_passed != n_tests);
endfunction
