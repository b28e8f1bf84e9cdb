## [in_files, out_files] = frame_file_lists (in_files, out_files, caller)
##
## The file lists of the functions that spread stackwarp_frames, as cell
## arrays (one name may come as text), checked to pair up; an error from
## CALLER otherwise.
function [in_files, out_files] = frame_file_lists (in_files, out_files, caller)
  in_files = cellstr (in_files);
  out_files = cellstr (out_files);
  if (numel (in_files) != numel (out_files))
    error ("%s: %d input files but %d output files", caller, numel (in_files), numel (out_files));
  endif
endfunction
