% seconds = stackwarp_frames (in_files, out_files)
% seconds = stackwarp_frames (in_files, out_files, sigma, steps)
% [seconds, failures] = stackwarp_frames (...)
%
% Smooths the frame of every file of a list by drift, in this process, one
% file after another: the work that stackwarp_frames_parcellfun,
% stackwarp_frames_cluster and stackwarp_frames_parfor spread over worker
% processes or machines. Each worker calls this function on its own files, so
% that it reads its frames from disk itself and no picture passes through the
% process that hands out the work.
%
% IN_FILES and OUT_FILES are cell arrays of file names (or one name each, as
% text). Each input file (MAT format) holds a variable "frame", a
% Rows x Cols x 3 double picture with values 0..1; the matching output file
% receives the variable "result", the picture after STEPS (default 8) steps in
% which driftmap, with SIGMA (default -0.01), finds every pixel's drift
% towards its most similar neighbours and bilistack resamples the picture
% there. SECONDS holds the time taken for each file. Runs in MATLAB and in
% Octave.
%
% With one output, the first file that fails ends the call with its error.
% With FAILURES asked for, every file is tried: FAILURES holds, for each file,
% the text of its error, or '' where the file was done (its time is then NaN).
%
% Both plug-ins keep no state and start no threads, so the results do not
% depend on which process or machine does the work: they are the same bits.
%
% Example:
%   frame = rand (64, 64, 3);  save ('in.mat', 'frame', '-v6');
%   stackwarp_frames ('in.mat', 'out.mat');
%   load ('out.mat');  size (result)
function [seconds, failures] = stackwarp_frames (in_files, out_files, sigma, steps)
  if nargin < 2
    error ('stackwarp_frames: needs the input files and the output files');
  end
  if nargin < 3 || isempty (sigma)
    sigma = -0.01;
  end
  if nargin < 4 || isempty (steps)
    steps = 8;
  end
  in_files = cellstr (in_files);
  out_files = cellstr (out_files);
  if numel (in_files) ~= numel (out_files)
    error ('stackwarp_frames: %d input files but %d output files', numel (in_files), numel (out_files));
  end

  seconds = zeros (size (in_files));
  failures = repmat ({''}, size (in_files));
  for i = 1:numel (in_files)
    if nargout < 2
      seconds(i) = smooth_file (in_files{i}, out_files{i}, sigma, steps);
    else
      try
        seconds(i) = smooth_file (in_files{i}, out_files{i}, sigma, steps);
      catch err
        seconds(i) = NaN;
        failures{i} = err.message;
      end
    end
  end
end

function seconds = smooth_file (in_file, out_file, sigma, steps)
  t = tic ();
  stored = load (in_file, 'frame');
  if ~isfield (stored, 'frame')
    error ('stackwarp_frames: %s holds no variable frame', in_file);
  end
  result = smooth_frame (stored.frame, sigma, steps, in_file);
  save (out_file, 'result', '-v6');  % uncompressed: fast, and exact
  seconds = toc (t);
end

function I = smooth_frame (I, sigma, steps, name)
  [rows, cols, channels] = size (I);
  if channels ~= 3 || ndims (I) ~= 3 || ~isa (I, 'double') || ~isreal (I)
    error ('stackwarp_frames: the frame of %s must be a Rows x Cols x 3 real double picture, not %s %s', ...
           name, mat2str (size (I)), class (I));
  end
  [X0, Y0] = meshgrid (1:cols, 1:rows);
  for step = 1:steps
    [Dx, Dy] = driftmap (I, rows, cols, [], sigma);
    % An overflowing weight gives NaN drift: such a pixel stays where it is.
    Dx(~isfinite (Dx)) = 0;
    Dy(~isfinite (Dy)) = 0;
    % The drift is 0 in a frame 5 pixels wide and below 1 pixel inside it,
    % so every moved position lies on the picture.
    I = bilistack (I, X0 + Dx, Y0 + Dy);
  end
end
