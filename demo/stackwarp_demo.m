## stackwarp_demo ()
## stackwarp_demo (image_file)
## stackwarp_demo (image_file, out_dir)
##
## Shows what the two plug-ins do, on the demo's own 512 x 512 test picture or
## on IMAGE_FILE (any picture that imread reads; "" for the test picture):
## edge-preserving smoothing by drift (see smooth_by_drift). driftmap finds,
## for every pixel, the drift towards its most similar neighbours; bilistack
## samples the image where the drift has moved the pixels. Writes PNG pictures
## of the input, of the drift field and of the result to OUT_DIR (default
## build/demo in the source tree), and prints where they are and how long
## each step took.
##
## Needs bilistack and driftmap on the load path, e.g.
##   addpath ("build/release/mex")
function stackwarp_demo (image_file, out_dir)
  here = fileparts (mfilename ("fullpath"));
  if (nargin < 1)
    image_file = "";
  endif
  if (nargin < 2 || isempty (out_dir))
    out_dir = fullfile (fileparts (here), "build", "demo");
  endif
  for name = {"bilistack", "driftmap"}
    if (exist (name{1}) != 3)
      error ("stackwarp_demo: the %s plug-in is not on the load path; build it (make demo) and addpath its folder",
             name{1});
    endif
  endfor

  steps = 4;
  t_total = tic ();
  t = tic ();
  if (isempty (image_file))
    I = draw_demo_image (512);
    source = "the demo's test picture";
    detail_centre = [0.55 0.35];   # the disc's lower edge, the lines, the ring
  else
    I = read_rgb (image_file);
    source = image_file;
    detail_centre = [0.5 0.5];
  endif
  t_image = toc (t);
  [rows, cols, ~] = size (I);

  ## driftmap weighs a neighbour by exp (D / sigma), D its squared colour
  ## distance. A colour step of a tenth of the image's range in one channel
  ## then keeps weight exp (-1/2); an edge across half the range, exp (-12.5).
  value_range = max (I(:)) - min (I(:));
  if (value_range == 0)
    value_range = 1;
  endif
  sigma = -2 * (0.1 * value_range) ^ 2;

  printf ("stackwarp demo: edge-preserving smoothing by drift\n");
  printf ("  input: %s, %d x %d x 3 (%.3f s to %s)\n", source, rows, cols, t_image,
          ifelse_text (isempty (image_file), "draw", "read"));
  printf ("  sigma = %.4g (value range %.4g), %d steps\n", sigma, value_range, steps);

  [X, Y, first_drift, seconds] = smooth_by_drift (I, sigma, steps);
  printf ("  %d x bilistack, sampling %d x %d points in 3 channels: %.3f s\n", steps, rows, cols, seconds(1));
  printf ("  %d x driftmap on %d x %d pixels: %.3f s\n", steps, rows, cols, seconds(2));

  t = tic ();
  result = bilistack (I, X, Y);
  printf ("  resampling the image at the moved positions (bilistack): %.3f s\n", toc (t));

  t = tic ();
  [X0, Y0] = meshgrid (1:cols, 1:rows);
  [drift_picture, drift_scale] = displacement_colours (first_drift(:, :, 1), first_drift(:, :, 2));
  [moved_picture, moved_scale] = displacement_colours (X - X0, Y - Y0);
  [r, c] = detail (rows, cols, detail_centre, 256);
  moved_detail = displacement_colours (X(r, c) - X0(r, c), Y(r, c) - Y0(r, c), moved_scale);
  printf ("  colour-coding the displacements: %.3f s\n", toc (t));

  t = tic ();
  if (! isfolder (out_dir))
    mkdir (out_dir);
  endif
  pictures = {
    "input.png",        I,             "the input";
    "drift.png",        drift_picture, sprintf("driftmap's field on the input (full colour = %.2f px)", drift_scale);
    "displacement.png", moved_picture, sprintf("how far each pixel moved in %d steps (full colour = %.2f px)", steps, moved_scale);
    "result.png",       result,        "the input resampled at the moved positions";
    "overview.png",     side_by_side(I(r, c, :), moved_detail, result(r, c, :)), ...
                        sprintf("a %d x %d detail, full size: input | displacement | result", numel (r), numel (c))};
  for i = 1:size (pictures, 1)
    imwrite (to_uint8 (pictures{i, 2}), fullfile (out_dir, pictures{i, 1}));
  endfor
  printf ("  writing %d PNG pictures: %.3f s\n", size (pictures, 1), toc (t));

  printf ("Pictures in %s:\n", make_absolute_filename (out_dir));
  for i = 1:size (pictures, 1)
    printf ("  %-17s %s\n", pictures{i, 1}, pictures{i, 3});
  endfor
  printf ("In the drift pictures the hue is the direction (see the colour wheel in the corner)\n");
  printf ("and the brightness the length: black where a pixel stays, bright where it is pulled.\n");
  printf ("Done in %.2f s.\n", toc (t_total));
endfunction

function I = read_rgb (file)
  [I, map] = imread (file);
  if (! isempty (map))
    I = ind2rgb (I, map);
  elseif (isinteger (I))
    I = double (I) / double (intmax (class (I)));
  else
    I = double (I);
  endif
  if (size (I, 3) == 1)
    I = repmat (I, [1 1 3]);
  endif
  I = I(:, :, 1:3);
endfunction

## Rows R and columns C of a WIDTH x WIDTH detail (smaller if the image is)
## around CENTRE, given as fractions of the height and the width.
function [r, c] = detail (rows, cols, centre, width)
  r = detail_range (rows, centre(1), width);
  c = detail_range (cols, centre(2), width);
endfunction

function range = detail_range (count, centre, width)
  width = min (width, count);
  first = min (max (round (centre * count - width / 2), 1), count - width + 1);
  range = first:(first + width - 1);
endfunction

function picture = side_by_side (varargin)
  gap = ones (size (varargin{1}, 1), 8, 3);
  picture = varargin{1};
  for i = 2:numel (varargin)
    picture = [picture, gap, varargin{i}];
  endfor
endfunction

function out = to_uint8 (picture)
  out = uint8 (255 * min (max (picture, 0), 1));
endfunction

function text = ifelse_text (condition, yes, no)
  if (condition)
    text = yes;
  else
    text = no;
  endif
endfunction
