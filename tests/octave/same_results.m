## bad = same_results (reference_files, result_files, how)
##
## Compares the variable "result" of every file of RESULT_FILES with that of
## the matching file of REFERENCE_FILES, bit for bit (same_bits), prints one
## line per file that differs and a summary naming HOW the results were made,
## and returns the number of files that differ (or are missing).
function bad = same_results (reference_files, result_files, how)
  bad = 0;
  for i = 1:numel (reference_files)
    if (! isfile (result_files{i}))
      printf ("%s: no result %s\n", how, result_files{i});
      bad += 1;
      continue;
    endif
    expected = load (reference_files{i});
    got = load (result_files{i});
    if (! same_bits ({expected.result}, {got.result}))
      printf ("%s: %s differs from the result of one process\n", how, result_files{i});
      bad += 1;
    endif
  endfor
  printf ("%s: %d of %d files the same bits as in one process\n", how, numel (reference_files) - bad,
          numel (reference_files));
endfunction
