## [rgb, scale] = displacement_colours (Dx, Dy, scale)
##
## A picture of a displacement field: the hue gives the direction of each
## pixel's displacement (Dx along the columns, Dy along the rows), and the
## brightness its length, from black for none to full colour at SCALE pixels
## and beyond. Without SCALE, the 99th percentile of the lengths is used. A
## colour wheel in the bottom-right corner shows which hue is which direction
## (its rim stands for displacements of SCALE).
function [rgb, scale] = displacement_colours (Dx, Dy, scale)
  len = hypot (Dx, Dy);
  if (nargin < 3)
    sorted = sort (len(isfinite (len)));
    scale = sorted(max (1, ceil (0.99 * numel (sorted))));
    if (isempty (scale) || scale <= 0)
      scale = 1;
    endif
  endif
  rgb = field_to_rgb (Dx, Dy, scale);

  [rows, cols] = size (Dx);
  radius = floor (min (rows, cols) / 10);
  if (radius >= 8)
    [wx, wy] = meshgrid ((-radius:radius) / radius);
    wheel = field_to_rgb (wx * scale, wy * scale, scale);
    inside = repmat (hypot (wx, wy) <= 1, [1 1 3]);
    r = rows - 2 * radius - 4 + (0:2 * radius);
    c = cols - 2 * radius - 4 + (0:2 * radius);
    corner = rgb(r, c, :);
    corner(inside) = wheel(inside);
    rgb(r, c, :) = corner;
  endif
endfunction

function rgb = field_to_rgb (Dx, Dy, scale)
  hue = mod (atan2 (Dy, Dx) / (2 * pi), 1);
  value = min (hypot (Dx, Dy) / scale, 1);
  value(! isfinite (value)) = 0;
  hue(! isfinite (hue)) = 0;
  rgb = hsv2rgb (cat (3, hue, ones (size (hue)), value));
endfunction
