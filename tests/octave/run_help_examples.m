## status = run_help_examples (plugin_dir, names)
##
## Runs every example in the help texts of the plug-ins NAMES (a cell array
## of names, or one name), as built in PLUGIN_DIR, in this octave-cli, which may
## have no graphics toolkit. An example is the block of lines under a line
## that starts with "Example" (and the lines that continue that sentence),
## indented deeper than it; each block runs on its
## own, in a workspace of its own, and its output is shown.
##
## What an example's comments promise is checked too:
##   expr            % 12.5  2.25  NaN   the values of expr, in order, exactly
##                                       (NaN is NaN), or within 10^-N where
##                                       the comment goes on "(to N digits)"
##   A = ...;        % 4 x 4 x 2, ...    the size of A (of every variable
##   [A, B] = ...;   % two 40 x 30 ...   on the left), from the first size
##                                       written R x C [x ...] in the comment
## A line whose value is shown and whose comment starts with a number is a
## promise of values; any other comment is prose.
##
## Returns 0 when every help text has at least one example and all of them
## run and keep their promises, 1 otherwise, for use as an exit status.
function status = run_help_examples (plugin_dir, names)
  addpath (plugin_dir);
  if (ischar (names))
    names = {names};
  endif
  status = 0;
  for i = 1:numel (names)
    examples = help_examples (get_help_text (names{i}));
    if (isempty (examples))
      printf ("help %s: no example found\n", names{i});
      status = 1;
    endif
    for k = 1:numel (examples)
      if (isempty (examples{k}))
        printf ("help %s, example %d: no code under it\n", names{i}, k);
        status = 1;
        continue;
      endif
      printf ("help %s, example %d:\n%s", names{i}, k, examples{k});
      [code, promised] = with_promises (examples{k});
      try
        [output, results] = run_example (code);
        printf ("output:\n%s\n", output);
      catch err
        printf ("failed: %s\n", err.message);
        status = 1;
        continue;
      end_try_catch
      for p = 1:numel (promised)
        problem = broken_promise (promised{p}, results{p});
        if (isempty (problem))
          printf ("kept: %s  %% %s\n", promised{p}.code, promised{p}.comment);
        else
          printf ("help %s, example %d: %s  %% %s\n  %s\n", names{i}, k, promised{p}.code,
                  promised{p}.comment, problem);
          status = 1;
        endif
      endfor
    endfor
  endfor
endfunction

function examples = help_examples (text)
  lines = strsplit (text, "\n");
  examples = {};
  i = 1;
  while (i <= numel (lines))
    header = regexp (lines{i}, '^(\s*)Example', "tokens", "once");
    i += 1;
    if (isempty (header))
      continue;
    endif
    depth = numel (header{1});
    code = "";
    while (i <= numel (lines))
      line = lines{i};
      if (! isempty (strtrim (line)))
        indent = numel (regexp (line, '^\s*', "match", "once"));
        if (indent < depth || (indent == depth && ! isempty (code)))
          break;
        elseif (indent > depth)
          code = [code, line, "\n"];
        endif
      elseif (! isempty (code))
        break;
      endif
      i += 1;
    endwhile
    examples{end+1} = code;
  endwhile
endfunction

## The example's code with a line after each promise that records what it is
## checked against (in promise_results__, which the example cannot name by
## accident), and the promises themselves.
function [code, promised] = with_promises (example)
  code = "promise_results__ = {};\n";
  promised = {};
  for line = strsplit (example, "\n")
    line = line{1};
    code = [code, line, "\n"];
    ## The examples hold no '%' inside a string: the first one starts the comment.
    parts = regexp (line, '^\s*([^%]*?)\s*%\s*(.*)$', "tokens", "once");
    if (isempty (parts))
      continue;
    endif
    [statement, comment] = deal (parts{:});
    left = regexp (statement, '^\[?\s*([^=]*?)\s*\]?\s*=[^=]', "tokens", "once");
    numbers = regexp (comment, '^(([-+]?(\d+\.?\d*([eE][-+]?\d+)?|NaN|Inf)\s+)*[-+]?(\d+\.?\d*([eE][-+]?\d+)?|NaN|Inf))(\s|:|$)',
                      "tokens", "once");
    dims = regexp (comment, '\<(\d+( x \d+)+)\>', "tokens", "once");
    if (isempty (left) && ! isempty (numbers) && statement(end) != ";")
      promise = struct ("code", statement, "comment", comment, "kind", "values",
                        "values", str2double (strsplit (strtrim (numbers{1}))), "tolerance", 0);
      digits = regexp (comment, '\(to (\d+) digits\)', "tokens", "once");
      if (! isempty (digits))
        promise.tolerance = 10 ^ -str2double (digits{1});
      endif
      code = [code, "promise_results__{end+1} = ", statement, ";\n"];
    elseif (! isempty (left) && ! isempty (dims))
      variables = strtrim (strsplit (left{1}, ","));
      promise = struct ("code", statement, "comment", comment, "kind", "sizes",
                        "values", str2double (strsplit (dims{1}, " x ")), "tolerance", 0);
      promise.variables = variables;
      code = [code, "promise_results__{end+1} = cellfun (@size, {", strjoin(variables, ", "), ...
              "}, \"UniformOutput\", false);\n"];
    else
      continue;
    endif
    promised{end+1} = promise;
  endfor
endfunction

## Empty when RESULT keeps PROMISE, otherwise what differs.
function problem = broken_promise (promise, result)
  problem = "";
  if (strcmp (promise.kind, "sizes"))
    for v = 1:numel (result)
      if (! isequal (result{v}, promise.values))
        problem = sprintf ("%s is %s, not %s", promise.variables{v}, mat2str (result{v}),
                           mat2str (promise.values));
        return;
      endif
    endfor
    return;
  endif
  actual = double (result(:).');
  expected = promise.values;
  if (numel (actual) != numel (expected))
    problem = sprintf ("gives %d values, not %d", numel (actual), numel (expected));
    return;
  endif
  same = (isnan (actual) & isnan (expected)) | actual == expected ...
         | abs (actual - expected) <= promise.tolerance;
  if (! all (same))
    problem = sprintf ("gives %s", mat2str (actual, 17));
  endif
endfunction

## In a function of its own, so that an example sees none of the runner's
## variables and leaves none behind; it returns what its promises are checked
## against.
function [output, results] = run_example (code)
  output = evalc (code);
  results = promise_results__;
endfunction
