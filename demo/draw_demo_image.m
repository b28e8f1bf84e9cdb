## I = draw_demo_image (n)
##
## The demo's own test picture, N x N x 3 doubles in [0, 1]: a smooth colour
## gradient with a striped disc, a square, a ring and two thin lines on it, all
## with soft edges a few pixels wide. It has no noise: the demo adds its own
## (add_demo_noise), so that the result can be measured against this one.
function I = draw_demo_image (n)
  [x, y] = meshgrid (((1:n) - 0.5) / n);        # pixel centres in (0, 1)
  px = 1 / n;                                  # one pixel in these units

  I = cat (3, 0.30 + 0.35 * x, 0.35 + 0.30 * y, 0.65 - 0.30 * x);

  ## Coverage of a shape from its signed distance (negative inside): a ramp
  ## about 3 pixels wide, like an edge that a lens has blurred.
  cover = @(distance) 1 ./ (1 + exp (distance / (0.9 * px)));
  paint = @(I, alpha, colour) I .* (1 - alpha) + alpha .* reshape (colour, 1, 1, 3);

  disc = cover (hypot (x - 0.33, y - 0.35) - 0.22);
  stripes = 0.5 + 0.5 * sin (2 * pi * (x + y) / (12 * px));
  I = paint (I, disc, [0.95 0.55 0.10]);
  I = paint (I, disc .* stripes * 0.35, [0.55 0.10 0.05]);

  square = cover (max (abs (x - 0.76), abs (y - 0.27)) - 0.16);
  I = paint (I, square, [0.15 0.30 0.85]);

  ring = cover (abs (hypot (x - 0.70, y - 0.72) - 0.16) - 0.045);
  I = paint (I, ring, [0.20 0.75 0.30]);

  for offset = [0 0.06]
    line = cover (abs ((x - y) + 0.55 - offset) / sqrt (2) - 1.2 * px);
    I = paint (I, line, [0.10 0.10 0.12]);
  endfor
endfunction
