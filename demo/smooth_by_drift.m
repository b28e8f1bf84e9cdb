## [X, Y, first_drift, seconds] = smooth_by_drift (I, sigma, steps)
##
## Edge-preserving smoothing by drift, with both plug-ins. Every pixel starts
## at its own place on the grid (X = column, Y = row, 1-based). Each of STEPS
## steps samples the three channels of I at the current positions with
## bilistack, computes the drift of those samples with driftmap and moves the
## positions by it. With a negative SIGMA, driftmap pulls each position towards
## the neighbours whose colour is closest to its own, so a position next to an
## edge moves away from the edge, into its own region, and never across.
## Resampling I at the final positions (bilistack (I, X, Y)) gives the result.
##
## I is a Rows x Cols x 3 double image. FIRST_DRIFT is the drift of the first
## step, the field that driftmap finds in I itself, as a Rows x Cols x 2 array
## (column then row displacement). SECONDS holds the total time spent in
## bilistack and in driftmap, in that order.
function [X, Y, first_drift, seconds] = smooth_by_drift (I, sigma, steps)
  [rows, cols, channels] = size (I);
  if (channels != 3)
    error ("smooth_by_drift: I must have three channels, it has %d", channels);
  endif
  [X, Y] = meshgrid (1:cols, 1:rows);
  seconds = [0 0];
  first_drift = zeros (rows, cols, 2);

  for step = 1:steps
    t = tic ();
    features = bilistack (I, X, Y);
    seconds(1) += toc (t);

    t = tic ();
    [Dx, Dy] = driftmap (features, rows, cols, [], sigma);
    seconds(2) += toc (t);

    if (step == 1)
      first_drift = cat (3, Dx, Dy);
    endif
    ## Each step moves a position by less than one pixel, but steps add up:
    ## keep every position on the image, where bilistack has a value.
    X = min (max (X + Dx, 1), cols);
    Y = min (max (Y + Dy, 1), rows);
  endfor
endfunction
