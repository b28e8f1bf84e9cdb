## seconds = stackwarp_frames_failures (seconds, failures, in_files, caller)
##
## For the functions that spread stackwarp_frames over workers, one file a
## call: SECONDS and FAILURES hold what each call returned, a time and a
## one-element cell with its error text ('' where the file was done). Returns
## the times as an array when no file failed; otherwise raises an error from
## CALLER that counts the failed files and names the first with its error.
function seconds = stackwarp_frames_failures (seconds, failures, in_files, caller)
  failures = [failures{:}];
  failed = find (! cellfun (@isempty, failures));
  if (! isempty (failed))
    error ("%s: %d of %d files failed; the first, %s: %s", caller, numel (failed), numel (in_files),
           in_files{failed(1)}, failures{failed(1)});
  endif
  seconds = reshape (cell2mat (seconds), size (in_files));
endfunction
