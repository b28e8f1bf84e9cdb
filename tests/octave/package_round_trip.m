## status = package_round_trip (tarball, name, ...)
##
## Installs the Octave package TARBALL into a scratch package prefix (never
## the user's own package folders), twice: with its architecture-dependent
## files in a folder of their own, as a system-wide install lays them out,
## and in the package's own folder, as a user's install does. Each time it
## loads the package and, for each plug-in NAME, checks that it resolves to
## the installed native .oct with its help file beside it and nowhere else in
## the package, runs the %! tests of the installed help file and checks what
## `help NAME` prints; then that `pkg test stackwarp` runs each plug-in's
## tests once: every help file named once, as many passed as the help files
## hold, none failed. Returns 0 when everything passed, 1 otherwise, for use
## as an exit status.
function status = package_round_trip (tarball, varargin)
  status = 1;
  scratch = tempname ();
  mkdir (scratch);
  saved_dir = pwd ();
  ## pkg install runs the package's make, whose objects build apart: on
  ## several cores, as a user's make may (under qemu one core takes minutes).
  saved_makeflags = getenv ("MAKEFLAGS");
  setenv ("MAKEFLAGS", sprintf ("--jobs=%d", min (nproc (), 8)));
  unwind_protect
    failures = 0;
    layouts = {"split", fullfile(scratch, "share"), fullfile(scratch, "lib");
               "one folder", fullfile(scratch, "packages"), fullfile(scratch, "packages")};
    for i = 1:rows (layouts)
      failures += check_install (tarball, varargin, scratch, layouts{i, :});
    endfor
    status = double (failures > 0 || isempty (varargin));
  unwind_protect_cleanup
    setenv ("MAKEFLAGS", saved_makeflags);
    cd (saved_dir);
    confirm_recursive_rmdir (false, "local");
    rmdir (scratch, "s");
  end_unwind_protect
endfunction

## One install with the package folders PREFIX and ARCH_PREFIX, checked and
## removed again.
function failures = check_install (tarball, names, scratch, layout, prefix, arch_prefix)
  pkg ("prefix", prefix, arch_prefix);
  pkg ("local_list", fullfile (scratch, "octave_packages"));
  pkg ("global_list", fullfile (scratch, "global_packages"));
  pkg ("install", "-local", tarball);
  pkg ("load", "stackwarp");
  installed = pkg ("list", "stackwarp");
  folders = unique ({installed{1}.dir, installed{1}.archprefix});

  failures = 0;
  expected_passes = 0;
  for i = 1:numel (names)
    [f, passes] = check_plugin (names{i}, scratch, folders);
    failures += f;
    expected_passes += passes;
  endfor

  ## pkg test writes its log into the current folder.
  cd (scratch);
  printed = evalc ('pkg ("test", "stackwarp")');
  passed = str2double (regexp (printed, 'PASS\s+(\d+)', "tokens", "once"));
  failed = str2double (regexp (printed, 'FAIL\s+(\d+)', "tokens", "once"));
  runs = cellfun (@(n) numel (regexp (printed, ['[/\\]' n '\.m\s'])), names);
  printf ("pkg test stackwarp (%s): PASS %d, FAIL %d, the help files run %s times\n", layout, passed,
          failed, mat2str (runs));
  if (! (passed == expected_passes && failed == 0 && all (runs == 1)))
    printf ("pkg test stackwarp should run each help file once, %d tests in all; it printed:\n%s\n",
            expected_passes, printed);
    failures += 1;
  endif
  pkg ("unload", "stackwarp");
  pkg ("uninstall", "-local", "stackwarp");
  if (! isempty (pkg ("list", "stackwarp")) || any (cellfun (@isfolder, folders)))
    printf ("pkg uninstall left the package (%s) behind\n", layout);
    failures += 1;
  endif
endfunction

function [failures, n_tests] = check_plugin (name, scratch, folders)
  failures = 0;
  n_tests = 0;
  built = which (name);
  [plugin_dir, ~, ext] = fileparts (built);
  if (! strcmp (ext, ".oct") || ! strncmp (built, scratch, numel (scratch)))
    printf ("%s resolves to '%s', not to a .oct of the installed package\n", name, built);
    failures = 1;
    return;
  endif

  ## The package's own build hides everything but the function by which
  ## Octave installs the plug-in.
  [nm_status, symbols] = system (sprintf ("nm -D --defined-only '%s'", built));
  exported = regexp (symbols, '\s[A-TV-Z]\s+(\S+)', "tokens");
  exported = unique (cellfun (@(t) t{1}, exported, "uniformoutput", false));
  if (nm_status != 0 || ! isequal (exported, {["G" name]}))
    printf ("%s.oct exports %s, expected G%s alone\n", name, strjoin (exported, ", "), name);
    failures = 1;
    return;
  endif

  ## The help file beside the plug-in holds its %! tests, and it is the
  ## only copy in the package's folders: pkg test would run another again.
  help_file = fullfile (plugin_dir, [name ".m"]);
  copies = {};
  for i = 1:numel (folders)
    copies = [copies, files_named(folders{i}, [name ".m"])];
  endfor
  copies = unique (copies);
  if (! exist (help_file, "file") || ! isequal (copies, {help_file}))
    printf ("%s: expected the help file beside the .oct alone, found %s\n", name, strjoin (copies, ", "));
    failures = 1;
    return;
  endif

  [n_passed, n_tests] = test (help_file, "quiet", stdout);
  printf ("%s: %d passed, %d failed\n", name, n_passed, n_tests - n_passed);
  failures += (n_tests == 0 || n_passed != n_tests);

  ## `help NAME` prints the help text built into the plug-in, made from the
  ## help file's leading comment block: its title line and the line with the
  ## call form among it.
  printed = evalc (sprintf ("help %s", name));
  source_lines = strsplit (fileread (help_file), "\n");
  title = regexprep (source_lines{1}, '^%\s*', "");
  call_form = regexp (source_lines, ['^%\s*(\S[^=]*= ' name '\(.*\))\s*$'], "tokens", "once");
  call_form = [call_form{:}];
  if (isempty (call_form) || isempty (strfind (printed, title))
      || isempty (strfind (printed, call_form{1})))
    printf ("%s: `help %s` does not print the help file's title and call form; it printed:\n%s\n",
            name, name, printed);
    failures += 1;
  endif
endfunction

## Every file called NAME in FOLDER and the folders below it.
function files = files_named (folder, name)
  files = {};
  for entry = dir (folder)'
    if (entry.isdir && ! any (strcmp (entry.name, {".", ".."})))
      files = [files, files_named(fullfile (folder, entry.name), name)];
    elseif (strcmp (entry.name, name))
      files{end+1} = fullfile (folder, name);
    endif
  endfor
endfunction
