## stackwarp_demo ()
## stackwarp_demo (image_file)
## stackwarp_demo (image_file, out_dir)
## stackwarp_demo (image_file, out_dir, steps, sigma)
## stackwarp_demo (image_file, out_dir, steps, sigma, noise)
## figures = stackwarp_demo (...)
##
## Shows what the two plug-ins do, on the demo's own 512 x 512 test picture or
## on IMAGE_FILE (any picture that imread reads; "" for the test picture), in
## two steps:
##
##  1. Edge-preserving smoothing by drift (see smooth_by_drift), measured:
##     Gaussian noise of standard deviation NOISE (default 0.05, for values
##     scaled to 0..1) is added to the picture, then STEPS steps (default 16)
##     in which driftmap, with SIGMA (default -0.005), finds every pixel's
##     drift towards its most similar neighbours and bilistack resamples the
##     picture there. The noisy picture and the result are measured against
##     the clean one (see measure_denoising): the RMS error everywhere, in the
##     flat parts and at the edges, and the width of the steepest edges.
##  2. One bilistack call resampling the whole colour picture, a stack of
##     three images, along a swirl, timed against interp2 channel by channel.
##
## Writes PNG pictures to OUT_DIR (default build/demo in the source tree;
## checked before any work) and prints what each step does, what it measured
## and how long it took. Pictures of more than 4 megapixels are written
## downscaled. STEPS, SIGMA and NOISE may also be given as text (from make);
## "" keeps the default. FIGURES holds the measured figures (those of
## measure_denoising, and the times of step 2).
##
## Needs bilistack and driftmap on the load path, e.g.
##   addpath ("build/release/oct")
function figures = stackwarp_demo (image_file, out_dir, steps, sigma, noise)
  t_total = tic ();
  ## Ended by a signal, Octave would save the variables into the current
  ## folder (octave-workspace), the source tree's root under `make demo`.
  dumps = {@sigterm_dumps_octave_core, @sighup_dumps_octave_core, @crash_dumps_octave_core};
  dumped = cellfun (@(f) f (false), dumps);
  restore_dumps = onCleanup (@() cellfun (@(f, d) f (d), dumps, num2cell (dumped)));
  here = fileparts (mfilename ("fullpath"));
  if (nargin < 1)
    image_file = "";
  endif
  if (nargin < 2 || isempty (out_dir))
    out_dir = fullfile (fileparts (here), "build", "demo");
  endif
  if (nargin < 3)
    steps = [];
  endif
  if (nargin < 4)
    sigma = [];
  endif
  if (nargin < 5)
    noise = [];
  endif
  steps = number_or_default (steps, 16, "STEPS");
  sigma = number_or_default (sigma, -0.005, "SIGMA");
  noise = number_or_default (noise, 0.05, "NOISE");
  if (! (steps >= 1 && steps == fix (steps)))
    error ("stackwarp_demo: STEPS must be a whole number of at least 1, not %g", steps);
  endif
  if (! (isfinite (sigma) && sigma != 0))
    error ("stackwarp_demo: SIGMA must be a finite number other than 0, not %g", sigma);
  endif
  if (! (isfinite (noise) && noise >= 0))
    error ("stackwarp_demo: NOISE must be a finite number of at least 0, not %g", noise);
  endif
  for name = {"bilistack", "driftmap"}
    if (exist (name{1}) != 3)
      error ("stackwarp_demo: the %s plug-in is not on the load path; build it (make demo) and addpath its folder",
             name{1});
    endif
  endfor
  if (! isempty (image_file) && ! isfile (image_file))
    error ("stackwarp_demo: no picture file %s", image_file);
  endif
  out_dir = make_absolute_filename (out_dir);
  made_folder = check_output_folder (out_dir);
  ## A folder made for this run and left empty (a refused picture, a run
  ## ended early) is removed again, as are pictures not yet complete.
  pending = {};
  tidy = onCleanup (@() tidy_output_folder (out_dir, made_folder));

  printf ("stackwarp demo: pictures go to %s\n", out_dir);
  if (isempty (image_file))
    t = announce ("Drawing the test picture, 512 x 512 x 3");
    clean = draw_demo_image (512);
  else
    t = announce (sprintf ("Reading %s", image_file));
    clean = read_demo_image (image_file);
  endif
  done (t);
  [rows, cols, ~] = size (clean);
  if (! isempty (image_file))
    printf ("  %d x %d pixels, values scaled to 0..1 from the range present\n", rows, cols);
  endif

  ## Step 1: smoothing by drift, measured against the clean picture.
  printf ("1. %s: %d step%s of driftmap (sigma %g) and bilistack\n",
          merge (sigma < 0, "Edge-preserving smoothing by drift", "Drift towards unlike neighbours"),
          steps, merge (steps == 1, "", "s"), sigma);
  if (noise > 0)
    printf ("   on the picture with Gaussian noise of std %g added (the same noise every run)\n", noise);
  else
    printf ("   on the picture as it is: the figures say how far the smoothing moves it\n");
  endif
  I = add_demo_noise (clean, noise);
  t = announce (sprintf ("   smoothing %d x %d pixels", rows, cols));
  [result, X, Y, seconds] = smooth_by_drift (I, sigma, steps, true);
  printf (" %.2f s (driftmap %.2f s, bilistack %.2f s)\n", toc (t), seconds);
  [Xg, Yg] = meshgrid (1:cols, 1:rows);
  moved_x = X - Xg;
  moved_y = Y - Yg;
  clear X Y Xg Yg;
  t = announce ("   measuring input and result against the clean picture");
  figures = measure_denoising (clean, I, result);
  done (t);
  report_denoising (figures, sigma);

  ## Step 2: the whole picture resampled at once.
  printf ("2. One bilistack call resamples all three colour channels along a swirl\n");
  [Xs, Ys] = swirl_points (rows, cols, 2.5);
  printf ("   (each time is the median of the calls after the first, which also pays for fresh memory)\n");
  announce ("   bilistack, 3 channels in one call");
  [figures.swirl_bilistack, swirled, first, calls] = median_time (@() bilistack (I, Xs, Ys));
  printf (" %s%s\n", time_text (figures.swirl_bilistack), first_call_note (calls, first));
  announce ("   interp2, channel by channel");
  [figures.swirl_interp2, by_channel, first, calls] = median_time (@() interp2_channels (I, Xs, Ys));
  figures.swirl_difference = max (abs (swirled(:) - by_channel(:)));
  printf (" %s%s\n", time_text (figures.swirl_interp2), first_call_note (calls, first));
  printf ("   interp2 took %.1f times as long as bilistack; largest difference %.2g\n",
          figures.swirl_interp2 / figures.swirl_bilistack, figures.swirl_difference);
  if (rows * cols <= 1024)
    printf ("   (on %d pixels both times are mostly the calls' own cost, not the sampling's)\n", rows * cols);
  endif
  clear Xs Ys by_channel;

  ## The pictures, downscaled above 4 megapixels. Every smaller picture is
  ## made from the downscaled ones: a pass over a large array takes a while.
  t = announce ("Writing the pictures");
  factor = max (1, ceil (sqrt (rows * cols / 4e6)));
  small = {shrink(clean, factor), shrink(I, factor), shrink(result, factor), ...
           shrink(moved_x, factor), shrink(moved_y, factor)};
  [moved_picture, moved_scale] = displacement_colours (small{4}, small{5});
  detail_width = min ([128, rows, cols]);
  [dr, dc] = largest_movement (small{4}, small{5}, factor, detail_width, [rows cols]);
  panel_scale = max (1, max (size (small{1})(1:2)) / 512);
  panels = cellfun (@(p) scale_down (p, panel_scale), small(1:3), "UniformOutput", false);
  detail = {clean(dr, dc, :), I(dr, dc, :), result(dr, dc, :)};
  labels = {"clean", sprintf("noise %g added: the input", noise), ...
            sprintf("result, %d steps, sigma %g", steps, sigma)};
  overview = compose_overview (panels, labels, detail, {"clean, 4x", "input, 4x", "result, 4x"},
                               [dr(1) dc(1) detail_width] / (factor * panel_scale));
  clear detail panels;
  swirl_factor = max (1, ceil (columns (small{2}) / 768));
  swirl_picture = compose_row ({shrink(small{2}, swirl_factor), shrink(swirled, factor * swirl_factor)},
                               {"input", sprintf("swirled: bilistack %s, interp2 %s",
                                                 time_text (figures.swirl_bilistack), time_text (figures.swirl_interp2))});
  pictures = {
    "overview.png", overview,      "clean, input and result, and a 4x detail where the pixels moved most";
    "clean.png",    small{1},      "the clean picture";
    "input.png",    small{2},      sprintf("the input: the clean picture with noise of std %g", noise);
    "drift.png",    moved_picture, sprintf("where each pixel's colour came from in %d step%s (full colour: %.2f px)",
                                           steps, merge (steps == 1, "", "s"), moved_scale);
    "result.png",   small{3},      "the smoothed input";
    "swirl.png",    swirl_picture, "the input, and the whole picture swirled by one bilistack call"};
  ## Each picture is written under a temporary name, and all are renamed
  ## once all are written: a picture in OUT_DIR is complete, and of one run.
  for i = 1:size (pictures, 1)
    pending{i} = partial_name (out_dir, pictures{i, 1});
    picture = to_uint8 (pictures{i, 2});
    ## The GraphicsMagick of Debian unstable's Octave 11.3 writes no PNG of
    ## an all-black colour picture ("Invalid IHDR data"; drift.png when
    ## nothing moved): the same black, in one grey channel.
    if (! any (picture(:)))
      picture = picture(:, :, 1);
    endif
    imwrite (picture, pending{i}, "png");
  endfor
  for i = 1:size (pictures, 1)
    target = fullfile (out_dir, pictures{i, 1});
    [failed, message] = rename (pending{i}, target);
    if (failed)
      error ("stackwarp_demo: cannot write %s: %s", target, message);
    endif
  endfor
  done (t);

  if (factor > 1)
    printf ("Pictures in %s (downscaled %d times):\n", out_dir, factor);
  else
    printf ("Pictures in %s:\n", out_dir);
  endif
  for i = 1:size (pictures, 1)
    printf ("  %-13s %s\n", pictures{i, 1}, pictures{i, 3});
  endfor
  printf ("In drift.png the hue is the direction (see the colour wheel in the corner)\n");
  printf ("and the brightness the distance: black where a pixel kept its colour.\n");
  printf ("Done in %.1f s.\n", toc (t_total));
  if (nargout == 0)
    clear figures;
  endif
endfunction

## The figures of measure_denoising, and what they mean.
function report_denoising (f, sigma)
  if (any (isnan (f.rms)))
    printf ("   nothing to measure: driftmap moves no pixel of a picture below 11 x 11\n");
    return;
  endif
  printf ("   RMS error against the clean picture, before and after the smoothing:\n");
  sets = {"everywhere", f.rms; "in the flat quarter", f.flat; "at the edges (steepest 2%)", f.edge};
  for i = 1:rows (sets)
    printf ("     %-27s %.4f before, %.4f after", sets{i, 1}, sets{i, 2});
    if (sets{i, 2}(1) > 0)
      printf (" (%.0f%%)", 100 * sets{i, 2}(2) / sets{i, 2}(1));
    endif
    printf ("\n");
  endfor
  if (sigma > 0)
    printf ("   A positive sigma gives the most weight to the most unlike neighbours: each pixel\n");
    printf ("   drifts across the edges, away from its own region, so the edges smear and, step by\n");
    printf ("   step, the picture scatters into noise (the RMS error, above all at the edges); an\n");
    printf ("   edge width means nothing here and is not measured.\n");
    return;
  endif
  if (f.edges > 0 && all (isfinite (f.width)))
    printf ("   width (10%% to 90%%) of the %d steepest edges: %.2f px clean, %.2f px before, %.2f px after\n",
            f.edges, f.width);
    change = f.width(3) / f.width(1) - 1;
    printf ("   %s %.0f%% %s than in the clean picture.\n",
            merge (abs (change) <= 0.2, "These edges stayed about as sharp:", "These edges came out"),
            100 * abs (change), merge (change >= 0, "wider", "narrower"));
    if (change > 0.2 && f.width(1) < 1)
      ## A step from one pixel to the next, sampled bilinearly, rises over
      ## 0.8 px.
      printf ("   (Under 1 px wide in the clean picture, they are steps from one pixel to the next, as at\n");
      printf ("   the seams of a picture tiled from copies of a photo: the drift spread them.)\n");
    endif
  else
    printf ("   the picture has no clear edge to measure the width of\n");
  endif
  printf ("   What to expect on photos: where the picture is flat the noise falls to about half\n");
  printf ("   (what is left is coarser, in blotches a few pixels wide); the drift pulls every edge\n");
  printf ("   apart into its two sides, which moves it by a fraction of a pixel: the error right at\n");
  printf ("   the edges grows, and slanted edges, thin lines and lettering turn jagged (see the 4x\n");
  printf ("   details). More steps smooth the flat parts more and jag the edges more.\n");
endfunction

function value = number_or_default (value, default, name)
  if (ischar (value))
    if (isempty (strtrim (value)))
      value = [];
    else
      text = value;
      value = str2double (text);
      if (isnan (value))
        error ("stackwarp_demo: %s must be a number, not \"%s\"", name, text);
      endif
    endif
  endif
  if (isempty (value))
    value = default;
  elseif (! (isnumeric (value) && isreal (value) && isscalar (value)))
    error ("stackwarp_demo: %s must be a real number", name);
  endif
  value = double (value);
endfunction

## Fails at once, naming the folder, when the pictures could not be written;
## MADE is whether the folder was made for this run.
function made = check_output_folder (out_dir)
  made = ! isfolder (out_dir);
  if (made)
    [ok, message] = mkdir (out_dir);
    if (! ok)
      error ("stackwarp_demo: cannot create the output folder %s: %s", out_dir, message);
    endif
  endif
  probe = [tempname(out_dir, ".stackwarp_demo_") ".png"];
  [fid, message] = fopen (probe, "w");
  if (fid < 0)
    error ("stackwarp_demo: cannot write into the output folder %s: %s", out_dir, message);
  endif
  fclose (fid);
  delete (probe);
endfunction

## Where picture NAME is written before it is complete (see run_demo.sh,
## which removes such files after a signal).
function file = partial_name (out_dir, name)
  file = fullfile (out_dir, [".partial." name]);
endfunction

function tidy_output_folder (out_dir, made_folder)
  partial = dir (fullfile (out_dir, ".partial.*.png"));
  for i = 1:numel (partial)
    delete (fullfile (out_dir, partial(i).name));
  endfor
  if (made_folder && isfolder (out_dir) && numel (dir (out_dir)) <= 2)
    rmdir (out_dir);
  endif
endfunction

function t = announce (text)
  printf ("%s ...", text);
  fflush (stdout);
  t = tic ();
endfunction

function done (t)
  printf (" %.2f s\n", toc (t));
endfunction

## The median time of the calls of F after the first (at least 3 of them,
## up to 9 while they take less than a second in all), the result of the
## last, the first call's time and every later one's. The first is left out:
## it also pays for memory the system has yet to map, which on a large
## picture can cost more than the work.
function [seconds, out, first, later] = median_time (f)
  t = tic ();
  out = f ();
  first = toc (t);
  later = [];
  spent = tic ();
  do
    t = tic ();
    out = f ();
    later(end + 1) = toc (t);
  until (numel (later) >= 9 || (numel (later) >= 3 && toc (spent) > 1))
  seconds = median (later);
endfunction

## How many calls the median is of and, when the first call's time lies
## further from it than the later calls spread (their largest less their
## smallest), the first's.
function text = first_call_note (later, first)
  text = sprintf (" (median of %d calls after the first", numel (later));
  if (abs (first - median (later)) > max (later) - min (later))
    text = [text sprintf("; the first took %s", time_text (first))];
  endif
  text = [text ")"];
endfunction

## A time in seconds as s, ms or us, with three significant digits.
function text = time_text (seconds)
  if (seconds >= 1)
    text = sprintf ("%.2f s", seconds);
    return;
  endif
  [value, unit] = deal (1000 * seconds, "ms");
  if (seconds < 1e-3)
    [value, unit] = deal (1e6 * seconds, "us");
  endif
  text = sprintf ("%.*f %s", (value < 100) + (value < 10), value, unit);
endfunction

function out = interp2_channels (I, X, Y)
  out = zeros ([size(X), 3]);
  for k = 1:3
    out(:, :, k) = interp2 (I(:, :, k), X, Y, "linear");
  endfor
endfunction

## Rows R and columns C (of the full picture, of SIZE) of the WIDTH x WIDTH
## window in which the pixels moved the most, found from the movement DX, DY
## downscaled FACTOR times. What counts is the movement averaged over blocks
## of 4 x 4 pixels or more: where the drift only wanders with the noise the
## average is short, where it pulls a region apart at an edge it is long.
function [r, c] = largest_movement (Dx, Dy, factor, width, size_full)
  block = 4;                                 # in pixels of DX, DY
  w = floor (width / (block * factor));      # the window, in blocks
  if (w < 1 || min (size (Dx)) < block)
    r = 1:width;
    c = 1:width;
    return;
  endif
  len = hypot (shrink (Dx, block), shrink (Dy, block));
  len(! isfinite (len)) = 0;
  table = zeros (size (len) + 1);
  table(2:end, 2:end) = cumsum (cumsum (len, 1), 2);
  sums = table(w+1:end, w+1:end) - table(1:end-w, w+1:end) - table(w+1:end, 1:end-w) + table(1:end-w, 1:end-w);
  [~, best] = max (sums(:));
  [r0, c0] = ind2sub (size (sums), best);
  ## The window's centre, in full pixels, and the detail around it.
  centre = ([r0 c0] - 1 + w / 2) * block * factor;
  first = min (max (round (centre - width / 2) + 1, 1), size_full - width + 1);
  r = first(1) + (0:width - 1);
  c = first(2) + (0:width - 1);
endfunction

## The mean of every FACTOR x FACTOR block (the last rows and columns that
## do not fill a block are dropped).
function out = shrink (picture, factor)
  if (factor == 1)
    out = picture;
    return;
  endif
  [rows, cols, planes] = size (picture);
  nr = floor (rows / factor);
  nc = floor (cols / factor);
  blocks = reshape (picture(1:nr * factor, 1:nc * factor, :), factor, nr, factor, nc, planes);
  out = reshape (mean (mean (blocks, 1), 3), nr, nc, planes);
endfunction

## PICTURE made SCALE times smaller (SCALE at least 1, any number): averaged
## over blocks of the whole part of SCALE, then resampled by bilistack to the
## size that is left.
function out = scale_down (picture, scale)
  out = shrink (picture, floor (scale));
  target = max (1, round (size (picture)(1:2) / scale));
  if (isequal (target, size (out)(1:2)))
    return;
  endif
  ## Pixel centres of the target, in the pixels of the shrunk picture.
  [X, Y] = meshgrid (((1:target(2)) - 0.5) * columns (out) / target(2) + 0.5,
                     ((1:target(1)) - 0.5) * rows (out) / target(1) + 0.5);
  out = bilistack (out, min (max (X, 1), columns (out)), min (max (Y, 1), rows (out)));
endfunction

## Labelled panels in a row on white, with a gap between them.
function picture = compose_row (panels, labels)
  gap = 8;
  height = max (cellfun (@rows, panels));
  parts = {};
  for i = 1:numel (panels)
    panel = panels{i};
    width = max (columns (panel), columns (bitmap_text (labels{i}, 1)));
    panel(end+1:height, :, :) = 1;
    panel(:, end+1:width, :) = 1;
    parts(end+1:end+2) = {[label_strip(labels{i}, width); panel], ones(height + label_height (), gap, 3)};
  endfor
  picture = [ones(height + label_height (), gap, 3), parts{:}];
  picture = [ones(gap, columns (picture), 3); picture; ones(gap, columns (picture), 3)];
endfunction

## The whole pictures above, the 4x details below; the details' window is
## outlined on the pictures above (BOX: first row, first column and width, in
## the upper panels' pixels).
function picture = compose_overview (panels, labels, details, detail_labels, box)
  for i = 1:numel (panels)
    panels{i} = outline (panels{i}, box);
    details{i} = details{i}(kron (1:rows (details{i}), [1 1 1 1]), kron (1:columns (details{i}), [1 1 1 1]), :);
  endfor
  top = compose_row (panels, labels);
  bottom = compose_row (details, detail_labels);
  width = max (columns (top), columns (bottom));
  top(:, end+1:width, :) = 1;
  bottom(:, end+1:width, :) = 1;
  picture = [top; bottom(9:end, :, :)];
endfunction

function panel = outline (panel, box)
  first = max (floor (box(1:2)), 1);
  last = min (first + max (ceil (box(3)), 2) - 1, [rows(panel) columns(panel)]);
  r = first(1):last(1);
  c = first(2):last(2);
  for k = 1:3
    colour = [1 1 0](k);                    # yellow, plain on both light and dark
    panel([r(1) r(end)], c, k) = colour;
    panel(r, [c(1) c(end)], k) = colour;
  endfor
endfunction

function height = label_height ()
  height = 24;
endfunction

## A white strip of the given width with TEXT in black, twice the font's
## size where it fits (and the panel is 300 wide or more), at its size
## otherwise, which compose_row makes room for.
function strip = label_strip (text, width)
  mask = bitmap_text (text, 2);
  if (width < 300 || columns (mask) > width)
    mask = bitmap_text (text, 1);
  endif
  mask = mask(:, 1:min (columns (mask), width));
  ink = false (label_height (), width);
  top = floor ((label_height () - rows (mask)) / 2);
  ink(top + (1:rows (mask)), 1:columns (mask)) = mask;
  strip = repmat (double (! ink), [1 1 3]);
endfunction

function out = to_uint8 (picture)
  out = uint8 (255 * min (max (picture, 0), 1));
endfunction
