## status = huge_pages_check (plugin_dir)
##
## The huge-page advice on outputs ends with them: after 200 freed outputs
## of 2.4 to 8 MB, which malloc serves from its heap once a freed mapping has
## raised its threshold, no range of the process is flagged for huge pages
## ("hg" among VmFlags in /proc/self/smaps) that was not flagged before; and
## a 32 MiB output of the .oct, a mapping of its own, is flagged while it
## lives (where the kernel has transparent huge pages, as smaps' THPeligible
## lines show) and leaves no flag once freed.
## Returns 0 when all holds, 1 otherwise, 77 (skipped) where /proc does not
## show the flags.
function status = huge_pages_check (plugin_dir)
  addpath (plugin_dir);
  if (! isempty (getenv ("STACKWARP_UNDER_QEMU")))
    ## qemu's user-mode emulation keeps a guest's madvise to itself.
    printf ("SKIPPED: under qemu's user-mode emulation (%s), which does not pass madvise (MADV_HUGEPAGE) on to the kernel\n",
            getenv ("STACKWARP_UNDER_QEMU"));
    status = 77;
    return;
  endif
  if (isempty (flagged_ranges ()) && ! any (strncmp (smaps_lines (), "VmFlags:", 8)))
    printf ("SKIPPED: /proc/self/smaps shows no VmFlags\n");
    status = 77;
    return;
  endif
  status = 0;
  before = flagged_ranges ();

  ## A freed mapping of 16 MiB raises malloc's threshold above the outputs.
  x = zeros (2^21, 1);
  x(end) = 1;
  clear x;
  I = ones (2, 2, 8);
  F = rand (600, 600, 3);
  for k = 1:200
    points = 37500 + randi (87500);              # 2.4 to 8 MB of output
    J = bilistack (I, ones (1, points), ones (1, points));
    if (mod (k, 20) == 0)
      [Dx, Dy] = driftmap (F, 600, 600, [], -1);  # 2.9 MB each
    endif
  endfor
  clear J Dx Dy;
  left = setdiff (flagged_ranges (), before);
  if (! isempty (left))
    printf ("FAILED: flagged for huge pages after the outputs were freed:\n");
    printf ("  %s\n", left{:});
    status = 1;
  endif

  ## The control: the check sees the advice where it is given. Through
  ## Octave's MEX layer the output is copied into a new value when the call
  ## returns, and the advised buffer freed, so only the .oct's stays to see.
  [~, ~, ext] = fileparts (which ("bilistack"));
  if (! strcmp (ext, ".oct"))
    printf ("a .mex: its output is copied on return, the 32 MiB output's advice not seen from outside\n");
  elseif (any (strncmp (smaps_lines (), "THPeligible:", 12)))
    J = bilistack (I, ones (1024, 512), ones (1024, 512));   # 32 MiB
    if (isempty (setdiff (flagged_ranges (), before)))
      printf ("FAILED: a 32 MiB output is not flagged for huge pages\n");
      status = 1;
    endif
    clear J;
    left = setdiff (flagged_ranges (), before);
    if (! isempty (left))
      printf ("FAILED: flagged for huge pages after the 32 MiB output was freed:\n");
      printf ("  %s\n", left{:});
      status = 1;
    endif
  else
    printf ("no transparent huge pages (no THPeligible in /proc/self/smaps): the 32 MiB output's advice not checked\n");
  endif
  if (status == 0)
    printf ("no range flagged for huge pages outlives its output (%s)\n", which ("bilistack"));
  endif
endfunction

function lines = smaps_lines ()
  lines = strsplit (fileread ("/proc/self/smaps"), "\n");
endfunction

## The ranges, with their names, whose VmFlags hold "hg".
function ranges = flagged_ranges ()
  ranges = {};
  range = "";
  for line = smaps_lines ()
    line = line{1};
    if (! isempty (regexp (line, '^[0-9a-f]+-[0-9a-f]+ ', "once")))
      range = strtrim (regexprep (line, '^(\S+)\s+\S+\s+\S+\s+\S+\s+\S+\s*', '$1 '));
    elseif (strncmp (line, "VmFlags:", 8) && any (strcmp (strsplit (strtrim (line(9:end)), " "), "hg")))
      ranges{end+1} = range;
    endif
  endfor
endfunction
