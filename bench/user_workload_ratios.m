## user_workload_ratios (oct_dir, records_dir)
##
## The plug-ins built in OCT_DIR (native .oct) against what a user would
## write in Octave, on the work that users give them: bilistack rotating
## photos (17 degrees about the centre; NaN where the rotation leaves the
## picture) of 512 x 512 and 2400 x 3600 pixels, three channels in one call
## against interp2 (I, X, Y, "linear") channel by channel, a 1024 x 1024
## grey one, and a stack of 64 images of 256 x 256; driftmap on photos of
## both sizes against the same field with whole-array operations
## (driftmap_whole_array). Each time is the median of 7 calls after the
## first (5 on the 2400 x 3600 photos), plug-in and peer in turns; the first
## call, which also pays for memory the system has yet to map, is shown
## apart. Prints the table and writes it, with the CPU, the cores the run
## was allowed, Octave's release and the date, to RECORDS_DIR as
## YYYY-MM-DD-<cpu>-user-workloads.md, which README.md's speed figure cites.
##
## Pinned to one core, from the source tree:
##   taskset -c 14 octave-cli --norc --eval "addpath ('bench'); user_workload_ratios ('build/release/oct', 'docs/records')"
function user_workload_ratios (oct_dir, records_dir)
  addpath (oct_dir);
  table = {};
  printf ("| workload | plug-in, first call | plug-in | peer | peer, ms | ratio |\n|---|---|---|---|---|---|\n");
  for w = {{[512 512 3], 7}, {[2400 3600 3], 5}, {[1024 1024 1], 7}, {[256 256 64], 7}}
    [sizes, repetitions] = w{1}{:};
    I = photo (sizes);
    [X, Y] = rotation (sizes(1:2), 17);
    what = sprintf ("bilistack, rotation of %s", picture_name (sizes));
    [first, ours, peer] = timed_in_turns (@() bilistack (I, X, Y), @() interp2_each (I, X, Y), repetitions);
    check_close (what, bilistack (I, X, Y), interp2_each (I, X, Y));
    peer_name = "interp2";
    if (sizes(3) > 1)
      peer_name = sprintf ("interp2 over the %d %s", sizes(3), merge (sizes(3) == 3, "channels", "images"));
    endif
    table(end + 1, :) = {what, first, ours, peer_name, peer};
    print_row (table(end, :));
  endfor
  clear I X Y;
  for w = {{[512 512 3], 7}, {[2400 3600 3], 5}}
    [sizes, repetitions] = w{1}{:};
    F = photo (sizes);
    what = sprintf ("driftmap, %s", picture_name (sizes));
    [first, ours, peer] = timed_in_turns (@() drift (F), @() driftmap_whole_array (F, -0.005), repetitions);
    table(end + 1, :) = {what, first, ours, "the same field with whole-array operations", peer};
    print_row (table(end, :));
  endfor
  write_record (records_dir, table);
endfunction

## A photo-like picture: smooth shading, a few soft-edged shapes and fine
## noise, values in 0..1, from a fixed seed.
function I = photo (sizes)
  rand ("seed", 20270105);
  [C, R] = meshgrid (linspace (0, 1, sizes(2)), linspace (0, 1, sizes(1)));
  I = zeros (sizes);
  for k = 1:sizes(3)
    shade = 0.5 + 0.3 * sin (2 * pi * (C * (1 + mod (k, 3)) + R * 0.7 * k / sizes(3)));
    disc = 1 ./ (1 + exp ((hypot (C - 0.3 - 0.01 * k, R - 0.6) - 0.2) * 200));
    I(:, :, k) = min (max (0.6 * shade + 0.3 * disc + 0.02 * rand (sizes(1:2)), 0), 1);
  endfor
endfunction

## The points of a rotation by DEGREES about the picture's centre.
function [X, Y] = rotation (sizes, degrees)
  [C, R] = meshgrid (1:sizes(2), 1:sizes(1));
  centre = (sizes + 1) / 2;
  a = degrees * pi / 180;
  X = centre(2) + cos (a) * (C - centre(2)) - sin (a) * (R - centre(1));
  Y = centre(1) + sin (a) * (C - centre(2)) + cos (a) * (R - centre(1));
endfunction

function text = picture_name (sizes)
  if (sizes(3) == 3)
    text = sprintf ("a %d x %d photo, 3 channels", sizes(1), sizes(2));
  elseif (sizes(3) == 1)
    text = sprintf ("a %d x %d grey picture", sizes(1), sizes(2));
  else
    text = sprintf ("a stack of %d images of %d x %d", sizes(3), sizes(1), sizes(2));
  endif
endfunction

## The first call of OURS, then the medians of REPETITIONS calls of each
## after their first, in turns, so that both see the same machine.
function [first, t_ours, t_peer] = timed_in_turns (ours, peer, repetitions)
  t = tic ();
  ours ();
  first = toc (t);
  peer ();
  times = zeros (2, repetitions);
  for i = 1:repetitions
    t = tic ();
    ours ();
    times(1, i) = toc (t);
    t = tic ();
    peer ();
    times(2, i) = toc (t);
  endfor
  t_ours = median (times(1, :));
  t_peer = median (times(2, :));
endfunction

function print_row (row)
  [what, first, ours, peer_name, peer] = row{:};
  printf ("| %s | %.2f ms | %.2f ms | %s | %.1f | **%.1fx** |\n", what, 1e3 * first, 1e3 * ours, peer_name,
          1e3 * peer, peer / ours);
  fflush (stdout);
endfunction

function write_record (records_dir, table)
  cpu = cpu_facts ();
  file = fullfile (records_dir, sprintf ("%s-%s-user-workloads.md", datestr (now (), "yyyy-mm-dd"), cpu.slug));
  fid = fopen (file, "w");
  if (fid < 0)
    error ("user_workload_ratios: cannot write %s", file);
  endif
  fprintf (fid, "# The plug-ins against Octave's own functions on users' workloads\n\n");
  fprintf (fid, "Written by `bench/user_workload_ratios.m` on %s UTC.\n\n", datestr (now () - utc_offset (), "yyyy-mm-dd HH:MM"));
  fprintf (fid, "- CPU: %s, cpu family %s, model %s; `grep -c avx512f /proc/cpuinfo` = %d\n", cpu.name,
           cpu.family, cpu.model, cpu.avx512f);
  fprintf (fid, "- cores the run was allowed: %s (of %d)\n", cpu.allowed, nproc ("all"));
  fprintf (fid, "- Octave %s, the native `.oct` plug-ins\n", version ());
  fprintf (fid, "- run from the source tree as `taskset -c 14 octave-cli --norc --eval \"addpath ('bench'); ");
  fprintf (fid, "user_workload_ratios ('build/release/oct', 'docs/records')\"`\n\n");
  fprintf (fid, "Each time is the median of the calls after the first (7; 5 on the 2400 x 3600 photos), ");
  fprintf (fid, "the plug-in and its peer in turns; the first call is shown apart. Rotations: 17 degrees ");
  fprintf (fid, "about the centre, bilinear, NaN outside. driftmap: sigma -0.005, both outputs.\n\n");
  fprintf (fid, "| workload | plug-in, first call | plug-in | peer | peer, ms | ratio |\n|---|---|---|---|---|---|\n");
  for i = 1:rows (table)
    [what, first, ours, peer_name, peer] = table{i, :};
    fprintf (fid, "| %s | %.2f ms | %.2f ms | %s | %.1f | **%.1fx** |\n", what, 1e3 * first, 1e3 * ours, peer_name,
             1e3 * peer, peer / ours);
  endfor
  ratio = @(i) table{i, 5} / table{i, 3};
  b = arrayfun (ratio, find (strncmp (table(:, 1), "bilistack", 9)));
  d = arrayfun (ratio, find (strncmp (table(:, 1), "driftmap", 8)));
  fprintf (fid, "\nbilistack: %.1fx to %.1fx interp2; driftmap: %.1fx to %.1fx the whole-array form.\n",
           min (b), max (b), min (d), max (d));
  fclose (fid);
  printf ("\nbilistack: %.1fx to %.1fx interp2; driftmap: %.1fx to %.1fx the whole-array form\nWritten to %s\n",
          min (b), max (b), min (d), max (d), file);
endfunction

function offset = utc_offset ()
  offset = 0;
  [status, text] = system ("date +%z");
  if (status == 0 && numel (strtrim (text)) == 5)
    z = strtrim (text);
    offset = (1 - 2 * (z(1) == "-")) * (str2double (z(2:3)) + str2double (z(4:5)) / 60) / 24;
  endif
endfunction

## The CPU's model name, family and model (as /proc/cpuinfo gives them) and
## the records' name for it, as amd-epyc-f26m2.
function cpu = cpu_facts ()
  info = fileread ("/proc/cpuinfo");
  field = @(name) strtrim (regexp (info, ["(?m)^" name "\\s*:\\s*([^\\n]*)"], "tokens", "once"){1});
  cpu.name = field ("model name");
  cpu.family = field ("cpu family");
  cpu.model = field ("model");
  cpu.avx512f = numel (regexp (info, "(?m)^flags\\s*:[^\\n]*\\bavx512f\\b"));
  words = regexp (lower (cpu.name), "[a-z0-9]+", "match");
  cpu.slug = sprintf ("%s-f%sm%s", strjoin (words(1:min (2, end)), "-"), cpu.family, cpu.model);
  cpu.allowed = strtrim (regexp (fileread ("/proc/self/status"), "Cpus_allowed_list:\\s*([^\\n]*)", "tokens", "once"){1});
endfunction

function check_close (what, ours, peer)
  d = abs (ours - peer);
  if (max (d(:)) > 1e-12 || any (isnan (ours(:)) != isnan (peer(:))))
    error ("user_workload_ratios: %s: bilistack and interp2 disagree (largest difference %g)", what, max (d(:)));
  endif
endfunction

function out = interp2_each (I, X, Y)
  out = zeros ([size(X), size(I, 3)]);
  for k = 1:size (I, 3)
    out(:, :, k) = interp2 (I(:, :, k), X, Y, "linear");
  endfor
endfunction

function dc = drift (F)
  [dc, ~] = driftmap (F, rows (F), columns (F), 0, -0.005);
endfunction
