## bad = check_results (reference_dir, result_dir, names, how)
##
## The results of a run of the Slurm recipe in RESULT_DIR against those of
## one process in REFERENCE_DIR: the variable "result" of every file of the
## cell array NAMES the same bits (same_results, from tests/octave), no other
## result in RESULT_DIR, and no temporary file of a task left there. Prints
## what differs, with HOW the results were made, and returns the number of
## faults.
function bad = check_results (reference_dir, result_dir, names, how)
  bad = same_results (fullfile (reference_dir, names), fullfile (result_dir, names), how);
  found = dir (fullfile (result_dir, "*.mat"));
  extra = setdiff ({found.name}, names);
  if (! isempty (extra))
    printf ("%s: results that should not be there: %s\n", how, strjoin (extra, ", "));
    bad += numel (extra);
  endif
  partial = dir (fullfile (result_dir, ".partial-*"));
  if (! isempty (partial))
    printf ("%s: temporary files left: %s\n", how, strjoin ({partial.name}, ", "));
    bad += numel (partial);
  endif
endfunction
