## write_cluster_frames (folder, count, steps)
##
## Writes COUNT frame files of assorted sizes about 400 x 400 x 3 (so that a
## result handed to the wrong file shows) into FOLDER/frames, named
## frame01.mat, frame02.mat, ..., and their results from stackwarp_frames
## with STEPS steps, done in this one process over the whole list, into
## FOLDER/reference under the same names: what the cluster's tasks must
## reproduce bit for bit. The pictures have flat patches and edges, where the
## drift moves pixels, and noise.
function write_cluster_frames (folder, count, steps)
  mkdir (fullfile (folder, "frames"));
  mkdir (fullfile (folder, "reference"));
  in_files = cell (1, count);
  reference_files = cell (1, count);
  rand ("state", 32);
  for i = 1:count
    rows = 384 + mod (7 * i, 41);
    cols = 384 + mod (11 * i, 37);
    [X, Y] = meshgrid (1:cols, 1:rows);
    frame = cat (3, X > cols / 2, Y > rows / 3, (X + Y) / (rows + cols));
    frame += 0.05 * rand (size (frame));
    name = sprintf ("frame%02d.mat", i);
    in_files{i} = fullfile (folder, "frames", name);
    reference_files{i} = fullfile (folder, "reference", name);
    save ("-v6", in_files{i}, "frame");
  endfor
  stackwarp_frames (in_files, reference_files, [], steps);
endfunction
