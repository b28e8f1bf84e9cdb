## status = run_demo_check (plugin_dir, demo_dir)
##
## Runs the demo on its own test picture with the plug-ins built in PLUGIN_DIR,
## writing into a scratch folder, and checks what it promises: every picture
## readable and of its size; a result about half as noisy as the input (at
## most 55%) inside the flat blue square, with the square's edge no wider; the
## swirl leaving the picture's corners as they were and moving its centre.
## Then its measures on a small photo-like picture of known edges with known
## noise, the reading of pictures (the range present scaled to 0..1,
## transparency laid over white), and the refusal of a file that is not a
## picture, of an output folder that cannot be made and of settings that make
## no sense. Returns 0 when all is well, 1 otherwise, for use as an exit status.
function status = run_demo_check (plugin_dir, demo_dir)
  addpath (plugin_dir, demo_dir);
  out_dir = tempname ();
  status = 1;
  unwind_protect
    stackwarp_demo ("", out_dir, "", "");

    ## 512 x 512 panels: three across with gaps of 8 and labels 24 high above
    ## them; the 4x details are 128 x 128 pixels of the input, as wide.
    sizes = {"clean.png", [512 512]; "input.png", [512 512]; "drift.png", [512 512]; "result.png", [512 512];
             "overview.png", [2 * (512 + 24) + 3 * 8, 3 * 512 + 4 * 8];
             "swirl.png", [512 + 24 + 2 * 8, 2 * 512 + 3 * 8]};
    for i = 1:rows (sizes)
      picture = imread (fullfile (out_dir, sizes{i, 1}));
      if (! isequal (size (picture), [sizes{i, 2} 3]))
        printf ("%s is %s, expected %s x 3\n", sizes{i, 1}, mat2str (size (picture)), mat2str (sizes{i, 2}));
        return;
      endif
    endfor

    input = double (imread (fullfile (out_dir, "input.png"))) / 255;
    result = double (imread (fullfile (out_dir, "result.png"))) / 255;
    ## Inside the square (rows and columns well clear of its edges) the
    ## picture is one colour plus noise.
    flat = @(I) reshape (I(90:190, 330:450, :), [], 3);
    noise_in = mean (std (flat (input)));
    noise_out = mean (std (flat (result)));
    printf ("noise inside the square: %.4f in the input, %.4f in the result\n", noise_in, noise_out);
    if (! (noise_out <= 0.55 * noise_in))
      printf ("the noise fell to more than 55%\n");
      return;
    endif
    ## The square's left side, straight down column 308 from row 56 to 220:
    ## the edge's width as its step over the steepest slope of the mean
    ## profile across it.
    width = @(I) steepness_width (mean (I(80:200, 290:326, 1), 1));
    printf ("edge width: %.2f px in the input, %.2f px in the result\n", width (input), width (result));
    if (! (width (result) <= width (input)))
      printf ("the edge grew wider\n");
      return;
    endif
    if (! (mean (abs (result(:) - input(:))) < 0.05))
      printf ("the result strays from the input\n");
      return;
    endif

    ## The swirled panel starts below the label, right of the input's panel.
    swirl = double (imread (fullfile (out_dir, "swirl.png"))) / 255;
    swirled = swirl(8 + 24 + (1:512), 2 * 8 + 512 + (1:512), :);
    corners = {1:40, 1:40; 1:40, 473:512; 473:512, 1:40; 473:512, 473:512};
    for i = 1:rows (corners)
      if (! isequal (swirled(corners{i, :}, :), input(corners{i, :}, :)))
        printf ("the swirl changed a corner of the picture\n");
        return;
      endif
    endfor
    centre = 200:312;
    if (! (mean (abs (swirled(centre, centre, :)(:) - input(centre, centre, :)(:))) > 0.05))
      printf ("the swirl left the centre of the picture as it was\n");
      return;
    endif

    if (! (measures_photo (out_dir) && tiny_picture (out_dir) && reads_pictures (out_dir) && refuses_non_picture (out_dir)
           && refuses_folder () && refuses_settings (out_dir)))
      return;
    endif
    status = 0;
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, "local");
    if (isfolder (out_dir))
      rmdir (out_dir, "s");
    endif
  end_unwind_protect
endfunction

function width = steepness_width (profile)
  step = abs (mean (profile(end-4:end)) - mean (profile(1:5)));
  width = step / max (abs (diff (profile)));
endfunction

## A photo-like picture, 120 x 160: a slow gradient with a vertical edge down
## its middle, a logistic step 0.8 px in scale whose 10%-to-90% rise is
## therefore 2 * 0.8 * log (9) = 3.52 px, written as a 16-bit PNG that spans
## 0..1 (so it is read back unscaled). The demo adds noise of std 0.05: the
## RMS error before the smoothing is that, everywhere and in the flat parts;
## after it the flat parts are at most 60% as noisy, and the edges, clean,
## noisy and smoothed, are about as wide as the step's rise. A positive sigma
## is said to scatter the picture, and gets no edge width.
function ok = measures_photo (out_dir)
  ok = false;
  [x, y] = meshgrid (1:160, 1:120);
  step = 1 ./ (1 + exp (-(x - 80) / 0.8));
  clean = cat (3, 0.2 + 0.6 * step, 0.3 + 0.002 * y, 0.7 - 0.5 * step + 0.001 * x);
  clean(1, 1, :) = [0 0 0];
  clean(1, 2, :) = [1 1 1];
  file = fullfile (out_dir, "photo.png");
  imwrite (uint16 (round (65535 * clean)), file);
  [printed, f] = evalc ("stackwarp_demo (file, out_dir)");
  rise = 2 * 0.8 * log (9);
  if (! (abs (f.rms(1) - 0.05) < 0.002 && abs (f.flat(1) - 0.05) < 0.003
         && f.flat(2) <= 0.6 * f.flat(1) && f.edges >= 50
         && all (f.width > 0.85 * rise & f.width < 1.25 * rise)))
    printf ("on a photo-like picture with noise 0.05 the demo measured:\n%s\n", printed);
    return;
  endif
  ## The sentence after the widths says what they show: about as sharp as
  ## in the clean picture when the result's width is within a fifth of it.
  sharp = abs (f.width(3) / f.width(1) - 1) <= 0.2;
  if (isempty (strfind (printed, "These edges stayed about as sharp")) == sharp
      || ! isempty (strfind (printed, "stay about as sharp")))
    printf ("the sentence after the edge widths does not say what they show:\n%s\n", printed);
    return;
  endif
  [printed, f] = evalc ("stackwarp_demo (file, out_dir, 4, 0.02)");
  if (isempty (strfind (printed, "A positive sigma")) || ! isempty (strfind (printed, "px clean"))
      || ! (f.rms(2) > f.rms(1)))
    printf ("with a positive sigma the demo printed:\n%s\n", printed);
    return;
  endif
  ok = true;
endfunction

## A 3 x 5 picture: its times are printed with digits that show (none
## rounded to 0), the ratio is said to measure the calls' own cost, and the
## overview is wide enough for its labels, unclipped (6 columns a character
## at the font's size, 8 between panels).
function ok = tiny_picture (out_dir)
  ok = false;
  file = fullfile (out_dir, "tiny.png");
  imwrite (uint8 (reshape (0:44, 3, 5, 3) * 5), file);
  printed = evalc ("stackwarp_demo (file, out_dir)");
  overview = imread (fullfile (out_dir, "overview.png"));
  labels = {"clean", "noise 0.05 added: the input", "result, 16 steps, sigma -0.005"};
  least = sum (6 * cellfun (@numel, labels)) + 4 * 8;
  if (! isempty (regexp (printed, '\s0\.0+ (ms|us)')) || isempty (strfind (printed, "the calls' own cost"))
      || columns (overview) < least)
    printf ("on a 3 x 5 picture the overview is %d wide (its labels need %d) and the demo printed:\n%s\n",
            columns (overview), least, printed);
    return;
  endif
  ok = true;
endfunction

## A 16-bit picture holding only 0 to 255 and a picture with transparency:
## the values present span 0..1, transparent pixels show white.
function ok = reads_pictures (out_dir)
  ok = false;
  file = fullfile (out_dir, "grey16.png");
  imwrite (uint16 ([0 51; 204 255]), file);
  I = read_demo_image (file);
  if (! (isequal (size (I), [2 2 3]) && max (abs (I(:, :, 2)(:) - [0; 0.8; 0.2; 1])) < 1e-12))
    printf ("a 16-bit picture of 0 to 255 is read as %s\n", mat2str (I(:, :, 1), 4));
    return;
  endif
  file = fullfile (out_dir, "alpha.png");
  colour = uint8 (cat (3, [255 0; 0 0], [0 255; 0 0], [0 0; 255 0]));
  imwrite (colour, file, "Alpha", uint8 ([255 0; 51 255]));
  I = read_demo_image (file);
  ## Red opaque; green fully transparent; blue at alpha 0.2 over white;
  ## black opaque.
  expected = cat (3, [1 1; 0.8 0], [0 1; 0.8 0], [0 1; 1 0]);
  if (! (max (abs (I(:) - expected(:))) < 1e-12))
    printf ("a picture with transparency is read as %s\n", mat2str (I, 4));
    return;
  endif
  ok = true;
endfunction

## A file that is not a picture, refused in the demo's words, naming it; a
## folder made for the pictures is removed again.
function ok = refuses_non_picture (out_dir)
  ok = false;
  file = fullfile (out_dir, "notes.md");
  fid = fopen (file, "w");
  fputs (fid, "# Notes\n\nNot a picture.\n");
  fclose (fid);
  try
    stackwarp_demo (file, out_dir);
    printf ("the demo ran on a text file\n");
    return;
  catch err
    if (! strncmp (err.message, "stackwarp_demo: ", 16) || isempty (strfind (err.message, file))
        || isempty (strfind (err.message, "not a picture")))
      printf ("the refusal of a text file is not the demo's own, naming it: %s\n", err.message);
      return;
    endif
  end_try_catch
  ## An output folder made for the run is not left behind, empty.
  new_dir = tempname ();
  try
    stackwarp_demo (file, new_dir);
  end_try_catch
  if (isfolder (new_dir))
    printf ("a refused picture left its new output folder %s\n", new_dir);
    rmdir (new_dir);
    return;
  endif
  ok = true;
endfunction

function ok = refuses_folder ()
  ok = ! raises_naming (@() stackwarp_demo ("", "/proc/nope"), "/proc/nope", "the demo writing into /proc/nope");
endfunction

## Settings as make passes them, as text: each refused with the setting's name.
function ok = refuses_settings (out_dir)
  ## STEPS, SIGMA, NOISE, and the name that the refusal must hold.
  cases = {"abc", "",    "",     "STEPS"; "0", "", "", "STEPS"; "2.5", "", "", "STEPS";
           "",    "0",   "",     "SIGMA"; "",  "x", "", "SIGMA"; "", "Inf", "", "SIGMA";
           "",    "",    "-0.1", "NOISE"; "",  "", "NaN", "NOISE"};
  bad = 0;
  for i = 1:rows (cases)
    bad += raises_naming (@() stackwarp_demo ("", out_dir, cases{i, 1:3}), cases{i, 4},
                          sprintf ("the demo with STEPS=%s SIGMA=%s NOISE=%s", cases{i, 1:3}));
  endfor
  ok = bad == 0;
endfunction
