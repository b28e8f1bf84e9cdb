% seconds = stackwarp_frames_parfor (in_files, out_files)
% seconds = stackwarp_frames_parfor (in_files, out_files, sigma, steps)
%
% stackwarp_frames over the workers of MATLAB's Parallel Computing Toolbox:
% each iteration of the parfor loop reads one frame file, smooths it and
% writes its result on whichever worker runs it, so only file names travel.
% The workers must find the MEX files and stackwarp_frames: a pool on this
% machine takes this session's path when it starts (parpool's
% AutoAddClientPath); for other pools attach the files, e.g.
%   pool = parpool ('MyCluster', 32);
%   addAttachedFiles (pool, {which('bilistack'), which('driftmap'), which('stackwarp_frames')});
% or, with a folder every worker reads, parfevalOnAll (pool, @addpath, 0, folder).
% Without a pool (and in Octave, which runs parfor as a plain for loop) the
% files are done one after another in this process. The results are the same
% bits either way.
function seconds = stackwarp_frames_parfor (in_files, out_files, sigma, steps)
  if nargin < 3
    sigma = [];
  end
  if nargin < 4
    steps = [];
  end
  in_files = cellstr (in_files);
  out_files = cellstr (out_files);
  if numel (in_files) ~= numel (out_files)
    error ('stackwarp_frames_parfor: %d input files but %d output files', numel (in_files), numel (out_files));
  end
  seconds = zeros (size (in_files));
  parfor i = 1:numel (in_files)
    seconds(i) = stackwarp_frames (in_files{i}, out_files{i}, sigma, steps);
  end
end
