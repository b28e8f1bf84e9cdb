## [dc, dr] = driftmap_whole_array (F, sigma)
##
## driftmap's displacement field of the M x N x 3 image F with whole-array
## operations, as a user would write it in Octave (the benchmarks' peer):
## for each of the eight neighbour offsets, the weight exp(D / sigma) of
## every interior pixel at once; then the normalised weighted offsets.
## Interior: a frame of 5 left out.
function [dc, dr] = driftmap_whole_array (F, sigma)
  [m, n, ~] = size (F);
  r = 6:m - 5;
  c = 6:n - 5;
  centre = F(r, c, :);
  s = zeros (numel (r), numel (c));
  sc = s;
  sr = s;
  for dcol = -1:1
    for drow = -1:1
      if (dcol == 0 && drow == 0)
        continue;
      endif
      w = exp (sum ((centre - F(r + drow, c + dcol, :)) .^ 2, 3) / sigma);
      s += w;
      sc += dcol * w;
      sr += drow * w;
    endfor
  endfor
  dc = zeros (m, n);
  dr = zeros (m, n);
  dc(r, c) = sc ./ (s + 1);
  dr(r, c) = sr ./ (s + 1);
endfunction
