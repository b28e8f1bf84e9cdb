## [in_files, reference_files] = write_test_frames (folder)
##
## Writes eight frame files of assorted sizes (so that a result handed to the
## wrong file shows) into FOLDER/frames, and beside them, in FOLDER/reference,
## their results from stackwarp_frames in this one process, file by file: what
## every way of spreading the work must reproduce bit for bit. The pictures
## have flat patches and edges, where the drift moves pixels, and noise.
function [in_files, reference_files] = write_test_frames (folder)
  sizes = [24 31; 40 40; 17 64; 33 29; 64 48; 12 12; 50 21; 31 37];
  mkdir (fullfile (folder, "frames"));
  mkdir (fullfile (folder, "reference"));
  in_files = cell (1, rows (sizes));
  reference_files = cell (1, rows (sizes));
  rand ("state", 5);
  for i = 1:rows (sizes)
    [X, Y] = meshgrid (1:sizes(i, 2), 1:sizes(i, 1));
    frame = cat (3, X > sizes(i, 2) / 2, Y > sizes(i, 1) / 3, (X + Y) / sum (sizes(i, :)));
    frame += 0.05 * rand (size (frame));
    in_files{i} = fullfile (folder, "frames", sprintf ("frame%d.mat", i));
    reference_files{i} = fullfile (folder, "reference", sprintf ("frame%d.mat", i));
    save ("-v6", in_files{i}, "frame");
    stackwarp_frames (in_files{i}, reference_files{i});
  endfor
endfunction
