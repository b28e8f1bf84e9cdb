## A driftmap that is wrong in every way the self-test looks at: it raises
## nothing and gives two 20 x 20 fields of ones, whatever it is called with.
function [Dx, Dy] = driftmap (varargin)
  Dx = ones (20, 20);
  Dy = Dx;
endfunction
