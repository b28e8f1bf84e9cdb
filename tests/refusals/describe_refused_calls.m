## describe_refused_calls (name)
##
## Prints each input of each call of tests/refusals/NAME.txt that Octave can
## make, as Octave makes it: class, sizes, complexity, sparsity and first
## value. describe_refused_calls.cpp prints the same from the unit tests'
## reading of the same statements; the two must agree line for line.
function describe_refused_calls (name)
  calls = read_refusal_table (name);
  for i = 1:numel (calls)
    c = calls{i};
    eval (["inputs = inputs_of" c.expression(numel (name)+1:end) ";"]);
    for k = 1:numel (inputs)
      v = inputs{k};
      if ((isnumeric (v) || islogical (v) || ischar (v)) && ! isempty (v))
        first = double (real (full (v(1))));
        if (isnan (first))
          first = "NaN";
        elseif (isinf (first))
          first = merge (first > 0, "Inf", "-Inf");
        else
          first = sprintf ("%.17g", first);
        endif
      else
        first = "-";
      endif
      dims = sprintf ("%dx", size (v))(1:end-1);
      printf ("%s input %d: %s %s complex %d sparse %d first %s\n", c.where, k, class (v), dims, ...
              (isnumeric (v) && iscomplex (v)), issparse (v), first);
    endfor
  endfor
endfunction

function inputs = inputs_of (varargin)
  inputs = varargin;
endfunction
