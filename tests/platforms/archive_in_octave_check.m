## status = archive_in_octave_check (folder, name, ...)
##
## FOLDER is the unpacked archive for MATLAB, which Octave cannot load. With
## it first on the path, each plug-in NAME called as usual must end in an
## error that names the folder, says that it holds the build for MATLAB and
## how to get Octave's, with the identifier NAME:matlabBuild; `help NAME`
## must still print its help; and the self-test from the folder must say so
## for each plug-in and then stop, with one line that says what to do, no
## check run and all counted failed. Returns 0 when all is well, 1 otherwise,
## for use as an exit status.
function status = archive_in_octave_check (folder, varargin)
  addpath (folder);
  status = 1;
  calls = {"bilistack", @() bilistack (magic (4), 2, 2);
           "driftmap", @() driftmap (zeros (11, 11, 3), 11, 11, 0, -1)};
  says = {folder, "build of stackwarp", "for MATLAB", "pkg install", "stackwarp_build"};
  for i = 1:numel (varargin)
    name = varargin{i};
    call = calls{strcmp (calls(:, 1), name), 2};
    try
      call ();
      printf ("%s of the archive gave a result in Octave\n", name);
      return;
    catch failure
      printf ("%s: %s\n", name, failure.message);
      missing = says(cellfun (@(s) isempty (strfind (failure.message, s)), says));
      if (! strncmp (failure.message, [name ": "], numel (name) + 2) || ! isempty (missing))
        printf ("the error does not name the plug-in and say %s\n", strjoin (missing, ", "));
        return;
      endif
      if (! strcmp (failure.identifier, [name ":matlabBuild"]))
        printf ("the error's identifier is '%s', not '%s:matlabBuild'\n", failure.identifier, name);
        return;
      endif
    end_try_catch
    help_text = evalc (sprintf ("help %s", name));
    first_help_line = regexp (fileread (fullfile (folder, [name ".m"])), '\n%\s*(\S[^\n]*)', "tokens", "once");
    if (isempty (strfind (help_text, first_help_line{1})))
      printf ("help %s does not print the help's first line '%s'; it printed:\n%s\n", name, first_help_line{1},
              help_text);
      return;
    endif
  endfor

  report = evalc ("[passed, failed] = stackwarp_selftest ();");
  printf ("%s", report);
  notes = regexp (report, '(?m)^NOTE  (\w+): ([^\n]*)$', "tokens");
  noted = cellfun (@(t) t{1}, notes, "uniformoutput", false);
  if (! isequal (sort (noted), sort (varargin))
      || ! all (cellfun (@(t) ! isempty (strfind (t{2}, folder)) && ! isempty (strfind (t{2}, "for MATLAB")), notes)))
    printf ("the self-test does not say for each plug-in that the folder holds the build for MATLAB\n");
  elseif (passed != 0 || failed == 0)
    printf ("the self-test passed %d checks and failed %d, expected none and some\n", passed, failed);
  elseif (numel (regexp (report, '(?m)^STOP  [^\n]*pkg install[^\n]*stackwarp_build[^\n]*$')) != 1
          || ! isempty (regexp (report, '(?m)^(PASS|FAIL)  ')) || numel (strsplit (strtrim (report), "\n")) > 3 + numel (varargin) + 2)
    printf ("the self-test does not stop after its notes with one line that says what to do\n");
  else
    status = double (isempty (varargin));
  endif
endfunction
