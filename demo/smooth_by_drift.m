## [result, X, Y, seconds] = smooth_by_drift (I, sigma, steps)
## [result, X, Y, seconds] = smooth_by_drift (I, sigma, steps, show_estimate)
##
## Edge-preserving smoothing by drift, with both plug-ins. Each of STEPS steps
## computes the drift of the current picture with driftmap and resamples the
## picture with bilistack at every pixel's position moved by its drift. With a
## negative SIGMA, driftmap pulls each pixel towards the neighbours whose
## colour is closest to its own, so a pixel takes its colour from within its
## own region and never from across an edge: near an edge the picture is
## pulled apart into its two sides, which keeps the edge sharp, while in a
## flat region the drift wanders with the noise and the resampling averages
## neighbouring pixels, which lowers the noise step by step.
##
## I is a Rows x Cols x 3 double picture. RESULT is the smoothed picture; X
## and Y give, for every pixel of RESULT, the column and row in I where its
## colour came from, followed through all steps (they are resampled with the
## picture, as two more images of the same stack). SECONDS holds the time
## spent in driftmap and in bilistack, in that order. With SHOW_ESTIMATE
## true, a run that will take more than 10 s prints how long, after its first
## few steps (a tenth of them, at least 4). The first two steps are left out
## of the rate: on a large picture they take two or three times as long as
## the others.
function [result, X, Y, seconds] = smooth_by_drift (I, sigma, steps, show_estimate)
  if (nargin < 4)
    show_estimate = false;
  endif
  [rows, cols, channels] = size (I);
  if (channels != 3)
    error ("smooth_by_drift: I must have three channels, it has %d", channels);
  endif
  [X0, Y0] = meshgrid (1:cols, 1:rows);
  stack = cat (3, I, X0, Y0);
  seconds = [0 0];
  step_seconds = zeros (1, steps);
  estimate_after = max (4, ceil (steps / 10));

  for step = 1:steps
    t_step = tic ();
    t = tic ();
    ## driftmap reads the first 3*Rows*Cols values of the stack: the picture.
    [Dx, Dy] = driftmap (stack, rows, cols, [], sigma);
    seconds(1) += toc (t);
    ## An overflowing weight gives NaN drift (possible with a positive sigma):
    ## such a pixel stays where it is.
    Dx(! isfinite (Dx)) = 0;
    Dy(! isfinite (Dy)) = 0;

    ## The drift is 0 in a frame 5 pixels wide and below 1 pixel inside it,
    ## so every moved position lies on the picture.
    t = tic ();
    stack = bilistack (stack, X0 + Dx, Y0 + Dy);
    seconds(2) += toc (t);
    step_seconds(step) = toc (t_step);
    if (show_estimate && step == estimate_after && step < steps)
      estimate = sum (step_seconds(1:step)) + (steps - step) * median (step_seconds(3:step));
      if (estimate > 10)
        printf (" (about %.0f s)", estimate);
        fflush (stdout);
      endif
    endif
  endfor

  result = stack(:, :, 1:3);
  X = stack(:, :, 4);
  Y = stack(:, :, 5);
endfunction
