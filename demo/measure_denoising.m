## figures = measure_denoising (clean, noisy, result)
##
## How far NOISY (CLEAN with noise added) and RESULT (NOISY smoothed) lie from
## the CLEAN picture, all three Rows x Cols x 3. Measured inside the frame 5
## pixels wide that driftmap leaves as it is, over three sets of pixels chosen
## on the clean picture by how steeply its colour changes there: all of them,
## the flat quarter (the 25% that change least) and the edges (the 2% that
## change most). FIGURES holds, for each set, the RMS error of NOISY and of
## RESULT against CLEAN (rms, flat, edge: 1 x 2 each, noisy then result), and
## the width of the steepest edges (width: 1 x 3, in CLEAN, NOISY and RESULT;
## see edge_profiles) with the number of edges measured (edges); NaN where a
## picture is too small (11 x 11 pixels at least).
function figures = measure_denoising (clean, noisy, result)
  [rows, cols, ~] = size (clean);
  inside = false (rows, cols);
  inside(6:rows-5, 6:cols-5) = true;
  n = nnz (inside);
  if (n == 0)
    ## Too small for driftmap to move any pixel: nothing to measure.
    [figures.rms, figures.flat, figures.edge] = deal (NaN (1, 2));
    figures.width = NaN (1, 3);
    figures.edges = 0;
    return;
  endif
  [steepness, ux, uy] = colour_gradient (clean);
  flat = inside & steepness <= nth_element (steepness(inside), max (1, round (0.25 * n)));
  edges = inside & steepness >= nth_element (steepness(inside), max (1, round (0.98 * n)));

  ## The squared error of each pixel, summed over the channels, once.
  noisy_error = sum ((noisy - clean) .^ 2, 3);
  result_error = sum ((result - clean) .^ 2, 3);
  rms = @(squared, mask) sqrt (sum (squared(mask)) / (3 * nnz (mask)));
  both = @(mask) [rms(noisy_error, mask), rms(result_error, mask)];
  figures.rms = both (inside);
  figures.flat = both (flat);
  figures.edge = both (edges);
  clear noisy_error result_error;
  [figures.width, figures.edges] = edge_profiles (clean, noisy, result, steepness, ux, uy);
endfunction

## The length G of the colour gradient at every pixel, by central differences
## (0 on the outermost rows and columns), and the direction (UX, UY) in which
## the channel that changes most there grows.
function [g, ux, uy] = colour_gradient (I)
  [rows, cols, ~] = size (I);
  g = ux = uy = largest = zeros (rows, cols);
  for k = 1:3
    gx = gy = zeros (rows, cols);
    gx(:, 2:cols-1) = (I(:, 3:cols, k) - I(:, 1:cols-2, k)) / 2;
    gy(2:rows-1, :) = (I(3:rows, :, k) - I(1:rows-2, :, k)) / 2;
    squared = gx .^ 2 + gy .^ 2;
    g += squared;
    steeper = squared > largest;
    largest(steeper) = squared(steeper);
    ux(steeper) = gx(steeper);
    uy(steeper) = gy(steeper);
  endfor
  g = sqrt (g);
  length = sqrt (largest);
  length(length == 0) = 1;
  ux ./= length;
  uy ./= length;
endfunction

## The mean width of the steepest edges of CLEAN, and how NOISY and RESULT
## keep them. The edges are the pixels where the clean picture's colour
## changes most steeply (gradient G), at most 400, each the steepest along
## the gradient (UX, UY) of the channel that changes most there; bilistack
## samples all three pictures along that gradient, 6 pixels either side. In
## that channel each profile is scaled so that the clean picture's goes from
## 0 on the side where it is low to 1 on the other, and the scaled profiles of
## each picture are averaged (which averages the noise away, but not a blur
## or a shift). WIDTH is the distance over which each mean profile rises from
## 10% to 90%, in pixels (NaN where it does not); COUNT the number of edges.
function [width, count] = edge_profiles (clean, noisy, result, g, ux, uy)
  [rows, cols, ~] = size (clean);
  width = NaN (1, 3);
  count = 0;
  ## Far enough from the border for the whole profile to lie where the
  ## result was smoothed. Only the steepest 20000 pixels are candidates: on a
  ## large picture a list of every pixel would be large too.
  margin = 12;
  g_inside = g(margin:rows-margin, margin:cols-margin);
  if (isempty (g_inside))
    return;
  endif
  threshold = max (nth_element (g_inside(:), max (1, numel (g_inside) - 20000)), realmin);
  [r, c] = find (g_inside >= threshold);
  r += margin - 1;
  c += margin - 1;
  k = r + rows * (c - 1);
  [ux, uy] = deal (ux(k), uy(k));
  at = @(rr, cc) g(rr + rows * (cc - 1));
  peak = g(k) >= at (r + round (uy), c + round (ux)) & g(k) >= at (r - round (uy), c - round (ux));
  [~, order] = sort (g(k) .* peak, "descend");
  order = order(1:min (400, nnz (peak)));
  t = -6:0.25:6;
  X = c(order) + ux(order) * t;
  Y = r(order) + uy(order) * t;
  profiles = cat (3, bilistack (clean, X, Y), bilistack (noisy, X, Y), bilistack (result, X, Y));

  ## In each profile, the channel whose clean picture steps up most from
  ## one side to the other, 4.5 pixels and more from the edge. A profile
  ## without a clear step there is left out.
  n = numel (order);
  T = numel (t);
  side = @(P, where) reshape (mean (P(:, where, :), 2), n, []);
  [step, channel] = max (side (profiles(:, :, 1:3), t >= 4.5) - side (profiles(:, :, 1:3), t <= -4.5), [], 2);
  pick = @(i) profiles((1:n)' + n * (0:T-1) + n * T * (3 * (i - 1) + channel - 1));
  low = mean (pick (1)(:, t <= -4.5), 2);
  keep = step > 0.1;
  count = nnz (keep);
  if (count == 0)
    return;
  endif
  for i = 1:3
    level = mean ((pick (i)(keep, :) - low(keep)) ./ step(keep), 1);
    width(i) = rise_width (t, level);
  endfor
endfunction

## The distance over which LEVEL (sampled at T) first rises to 0.9, from the
## last point before that at which it is at most 0.1; NaN where it does not.
function width = rise_width (t, level)
  width = NaN;
  top = find (level >= 0.9, 1, "first");
  if (isempty (top))
    return;
  endif
  bottom = find (level(1:top - 1) <= 0.1, 1, "last");
  if (isempty (bottom))
    return;
  endif
  crossing = @(k, at) t(k) + (at - level(k)) / (level(k + 1) - level(k)) * (t(k + 1) - t(k));
  width = crossing (top - 1, 0.9) - crossing (bottom, 0.1);
endfunction
