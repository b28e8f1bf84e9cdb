## A bilistack that is wrong in every way the self-test looks at: it raises
## nothing (the self-test's calls all have inputs) and gives ones shaped as
## its last input, whatever it is called with.
function out = bilistack (varargin)
  out = ones (size (varargin{end}));
endfunction
