## seconds = stackwarp_frames_parcellfun (nproc, in_files, out_files)
## seconds = stackwarp_frames_parcellfun (nproc, in_files, out_files, sigma, steps)
##
## stackwarp_frames on NPROC local worker processes of Octave's parallel
## package (pkg load parallel): every worker takes one file at a time, reads
## its frame, smooths it and writes the result; only the file names and the
## times travel between the processes; an error in any file ends the call
## with an error that names the file, once every other file is done. The
## results are the same bits as those of stackwarp_frames in one process.
## NPROC is best at most the number of free cores: each worker is
## single-threaded, like the plug-ins.
##
## Example:
##   pkg load parallel
##   in = glob ("frames/*.mat");  out = strrep (in, "frames/", "smoothed/");
##   stackwarp_frames_parcellfun (nproc (), in, out);
function seconds = stackwarp_frames_parcellfun (nproc, in_files, out_files, varargin)
  if (nargin < 3 || nargin > 5)
    print_usage ();
  endif
  [in_files, out_files] = frame_file_lists (in_files, out_files, "stackwarp_frames_parcellfun");
  ## SIGMA and STEPS, as given, for stackwarp_frames.
  settings = varargin;
  ## One file per job, handed to whichever worker is free. A file's error
  ## comes back as text, to be raised here with the file's name.
  [seconds, failures] = parcellfun (nproc, @(in, out) stackwarp_frames (in, out, settings{:}),
                                    in_files, out_files, "UniformOutput", false);
  seconds = stackwarp_frames_failures (seconds, failures, in_files, "stackwarp_frames_parcellfun");
endfunction
