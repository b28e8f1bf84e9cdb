## A bilistack that is wrong in every way the self-test looks at: it raises
## nothing and gives ones shaped as X, whatever it is called with.
function out = bilistack (varargin)
  out = ones (size (varargin{end}));
endfunction
