## status = run_selftest_check (root, plugin_dir, expected)
##
## Runs ROOT/stackwarp_selftest.m with the plug-ins of PLUGIN_DIR on the path
## and checks its report: a line naming each plug-in's file in PLUGIN_DIR,
## then one PASS or FAIL line per check and a last line "N passed, M
## failed" that counts them and agrees with the counts it returns. EXPECTED
## is "pass" (every check passes) or "fail" (every check fails: PLUGIN_DIR
## holds plug-ins that are wrong in every respect, and the self-test must
## see it). Returns 0 when all is well, 1 otherwise, for use as an exit
## status.
function status = run_selftest_check (root, plugin_dir, expected)
  addpath (root);
  addpath (plugin_dir);
  status = 1;
  report = evalc ("[passed, failed] = stackwarp_selftest ();");
  printf ("%s", report);
  lines = strsplit (strtrim (report), "\n");
  checks = lines(strncmp (lines, "PASS  ", 6) | strncmp (lines, "FAIL  ", 6));
  n_pass = sum (strncmp (checks, "PASS  ", 6));
  n_fail = numel (checks) - n_pass;
  for name = {"bilistack", "driftmap"}
    found = which (name{1});
    if (! strncmp (canonicalize_file_name (fileparts (found)), canonicalize_file_name (plugin_dir),
                   numel (canonicalize_file_name (plugin_dir))) || ! any (strfind (report, found)))
      printf ("run_selftest_check: the report does not name %s's file in %s\n", name{1}, plugin_dir);
      return;
    endif
  endfor
  if (numel (lines) != numel (checks) + 4)
    printf ("run_selftest_check: %d lines besides the checks, not a heading of 3 and a last line\n",
            numel (lines) - numel (checks));
  elseif (! strcmp (lines{end}, sprintf ("%d passed, %d failed", n_pass, n_fail)))
    printf ("run_selftest_check: the last line is '%s', not '%d passed, %d failed'\n", lines{end}, n_pass, n_fail);
  elseif (passed != n_pass || failed != n_fail)
    printf ("run_selftest_check: it returned %d and %d, not %d and %d\n", passed, failed, n_pass, n_fail);
  elseif (numel (checks) < 20)
    printf ("run_selftest_check: only %d checks\n", numel (checks));
  elseif (strcmp (expected, "pass") && n_fail != 0)
    printf ("run_selftest_check: %d checks failed\n", n_fail);
  elseif (strcmp (expected, "fail") && n_pass != 0)
    printf ("run_selftest_check: %d checks passed on plug-ins that are wrong in every respect\n", n_pass);
  else
    status = 0;
  endif
endfunction
