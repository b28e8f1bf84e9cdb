## calls = read_refusal_table (name)
##
## The calls of the table of refused calls tests/refusals/NAME.txt (its
## header gives the format) that Octave can make: all but those marked
## "sizes only". A cell array of structs with fields
##   nout        the number of outputs the call asks for
##   expression  the call itself, without the outputs: "bilistack (1, 1)"
##   message     the message it must raise, with "NAME: " in front as
##               Octave puts it
##   identifier  the identifier it must raise it with
##   where       "NAME.txt:LINE", for failure messages
function calls = read_refusal_table (name)
  table = fullfile (fileparts (mfilename ("fullpath")), [name ".txt"]);
  lines = strsplit (fileread (table), "\n", "CollapseDelimiters", false);
  messages = containers.Map ();
  calls = {};
  for n = 1:numel (lines)
    line = strtrim (lines{n});
    if (isempty (line) || line(1) == "#" || strncmp (line, "sizes only:", 11))
      continue;
    endif
    if (strncmp (line, "message ", 8))
      equals = strfind (line, " = ")(1);
      ## NAME (IDENTIFIER)
      head = regexp (strtrim (line(9:equals-1)), '^(.*\S)\s+\((\S+:\S+)\)$', "tokens", "once");
      if (isempty (head))
        error ("read_refusal_table: %s.txt:%d: a message without (identifier)", name, n);
      endif
      messages(head{1}) = struct ("text", line(equals+3:end), "identifier", head{2});
      continue;
    endif
    arrow = strfind (line, " => ")(end);
    expression = line(1:arrow-1);
    target = strtrim (line(arrow+4:end));
    outputs = regexp (expression, '^\[([^\]]*)\]\s*=\s*(.*)$', "tokens", "once");
    one = regexp (expression, '^[A-Za-z]\w*\s*=\s*(.*)$', "tokens", "once");
    if (! isempty (outputs))
      nout = numel (strsplit (outputs{1}, ","));
      expression = outputs{2};
    elseif (! isempty (one))
      nout = 1;
      expression = one{1};
    else
      nout = 0;
    endif
    if (isKey (messages, target))
      ## One value out of the map first: Octave 9 cannot index into it in
      ## the same expression.
      entry = messages(target);
      message = as_octave_raises (name, entry.text);
      identifier = entry.identifier;
    else
      error ("read_refusal_table: %s.txt:%d names no message of the table", name, n);
    endif
    calls{end+1} = struct ("nout", nout, "expression", expression, "message", message, ...
                           "identifier", identifier, "where", sprintf ("%s.txt:%d", name, n));
  endfor
endfunction

## The text of a plug-in's message as an Octave caller sees it: the function's
## name and a colon in front, once; a message that already starts with them
## is raised as it stands.
function text = as_octave_raises (name, message)
  prefix = [name ": "];
  if (strncmp (message, prefix, numel (prefix)))
    text = message;
  else
    text = [prefix message];
  endif
endfunction
