## I = read_demo_image (file)
##
## A picture file as a Rows x Cols x 3 double image for the demo. The values
## are scaled by the range present in the picture, its smallest value going to
## 0 and its largest to 1 (a 16-bit picture that holds only 0 to 255 is shown
## as bright as an 8-bit one, not nearly black). Grey pictures become three
## equal channels, indexed ones take their colour map, and transparent pixels
## are laid over white in proportion to their alpha. A file that is not a
## picture is refused by name.
function I = read_demo_image (file)
  ## The image library warns, without an identifier, about details of a file
  ## (a colour profile it finds odd) that change nothing of the picture read.
  warnings = warning ();
  warning ("off", "all");
  unwind_protect
    try
      [I, map, alpha] = imread (file);
    catch
      try
        ## Octave's imread gives no alpha for some indexed pictures.
        [I, map] = imread (file);
        alpha = [];
      catch
        error ("stackwarp_demo: %s is not a picture (Octave's imread reads no image from it)", file);
      end_try_catch
    end_try_catch
  unwind_protect_cleanup
    warning (warnings);
  end_unwind_protect
  if (! isempty (map))
    if (islogical (I))
      I = uint8 (I);                           # a two-colour palette
    endif
    I = ind2rgb (I, map);
  else
    I = double (I);
    low = min (I(:));
    high = max (I(:));
    if (high > low)
      I = (I - low) / (high - low);
    else
      I = zeros (size (I));
    endif
  endif
  if (size (I, 3) < 3)
    I = repmat (I(:, :, 1), [1 1 3]);
  endif
  I = I(:, :, 1:3);

  if (! isempty (alpha))
    if (isinteger (alpha))
      alpha = double (alpha) / double (intmax (class (alpha)));
    else
      alpha = double (alpha);
    endif
    I = I .* alpha + (1 - alpha);
  endif
endfunction
