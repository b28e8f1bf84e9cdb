## status = check_matlab_subset (file, ...)
##
## Each FILE must run in MATLAB as well as in Octave, and MATLAB is not here
## to try it: this fails when its code, outside comments and strings, uses
## syntax that only Octave knows: # comments, ! and != for "not", strings in
## double quotes, endif and the other end words, unwind_protect, do-until,
## ++ and the other operators that assign, printf and puts. Returns 0 when
## none is found in any, 1 otherwise (and without a file), for use as an
## exit status.
function status = check_matlab_subset (varargin)
  status = double (isempty (varargin));
  for i = 1:numel (varargin)
    status = max (status, check_file (varargin{i}));
  endfor
  printf ("%d files checked\n", numel (varargin));
endfunction

function status = check_file (file)
  lines = strsplit (fileread (file), "\n");
  octave_only = {'[#"!]', "Octave's comment sign, not, or a string in double quotes";
                 '\<(endif|endfor|endwhile|endswitch|endfunction|end_try_catch|end_unwind_protect)\>', "an end word of Octave";
                 '\<(unwind_protect|unwind_protect_cleanup|do|until)\>', "a block of Octave";
                 '\+\+|--|[-+*/^]=', "an operator that assigns";
                 '\<(printf|puts|fputs|fdisp)\s*\(', "a function that only Octave has"};
  status = 0;
  for n = 1:numel (lines)
    code = code_of (lines{n});
    for k = 1:rows (octave_only)
      if (! isempty (regexp (code, octave_only{k, 1}, "once")))
        printf ("%s:%d: %s: %s\n", file, n, octave_only{k, 2}, strtrim (lines{n}));
        status = 1;
      endif
    endfor
  endfor
endfunction

## The line's code: its comment left out and each single-quoted string
## emptied. A quote straight after a name, a closing bracket, a dot or a
## quote is a transpose; anywhere else it opens a string.
function code = code_of (line)
  code = "";
  in_string = false;
  k = 1;
  while (k <= numel (line))
    c = line(k);
    if (in_string)
      if (c == "'" && k < numel (line) && line(k + 1) == "'")
        k += 1;
      elseif (c == "'")
        in_string = false;
        code(end + 1) = c;
      endif
    elseif (c == "%")
      break;
    elseif (c == "'" && (k == 1 || isempty (regexp (line(k - 1), "[A-Za-z0-9_)\\]}.']", "once"))))
      in_string = true;
      code(end + 1) = c;
    else
      code(end + 1) = c;
    endif
    k += 1;
  endwhile
endfunction
