## octave_peer_ratios (oct_dir, mex_dir)
##
## Times, in this one Octave process, the plug-ins built in OCT_DIR (native
## .oct) and in MEX_DIR (.mex) side by side and against what a user would
## write in Octave itself, and prints the medians and their ratios:
## bilistack against interp2 (I, X, Y, "linear"), looped over the images of
## a stack (B1, B2), and on a 2000 x 1500 RGB photograph (R) also against the
## image package's imremap (I, X, Y, "bilinear", NaN); driftmap against a
## vectorised Octave formulation of the same field (D1). For bilistack each
## workload is also timed with every point outside, where nothing is
## interpolated and what is left is the host's own work for the call. The
## column "extra MB" is the growth of peak resident memory during one call,
## what the call takes beyond its inputs, given where the outputs reach 32 MB:
## the C library takes arrays that large from the system and gives them back
## when they are freed, while smaller ones reuse memory already resident.
##
## A second table gives the host's share of each call: the .oct call beside
## its kernel alone on the same inputs (kernel_times, built in TIMER_DIR,
## into outputs of its own that are already resident), the call with every
## point outside beside the call itself, and the first call of a freshly
## loaded plug-in beside the later ones, on each workload and on a
## 2000 x 2000 x 8 stack (F).
function octave_peer_ratios (oct_dir, mex_dir, timer_dir)
  ## Both builds define the same function names; the .mex files are called
  ## under names of their own, so that the two can be timed in turns.
  mex_copy = tempname ();
  mkdir (mex_copy);
  unwind_protect
    for name = {"bilistack", "driftmap"}
      copyfile (fullfile (mex_dir, [name{1} ".mex"]), fullfile (mex_copy, [name{1} "_via_mex.mex"]));
    endfor
    addpath (oct_dir, mex_copy, timer_dir);
    shares = run_workloads ();
    print_shares (shares);
  unwind_protect_cleanup
    clear bilistack_via_mex driftmap_via_mex;
    confirm_recursive_rmdir (false, "local");
    rmdir (mex_copy, "s");
  end_unwind_protect
endfunction

function shares = run_workloads ()
  shares = {};
  have_image = ! isempty (pkg ("list", "image"));
  if (have_image)
    pkg load image;
  endif
  printf ("\nIn Octave %s: medians of wall-clock times, ms\n\n", version ());
  printf ("| workload | .oct alone | .oct | .mex | .oct vs .mex | extra MB .oct / .mex | Octave peer | peer | peer / .oct alone |\n");
  printf ("|---|---|---|---|---|---|---|---|---|\n");

  ## B1: one 1024 x 1024 image; B2: a 256 x 256 x 64 stack; R: a
  ## 2000 x 1500 RGB photograph. Each remapped by a smooth warp of its grid.
  workloads = {{"B1", [1024 1024 1], 30, 40}, {"B2", [256 256 64], 30, 35}, {"R", [1500 2000 3], 15, 20}, ...
               {"F", [2000 2000 8], 6, 0}};
  for w = workloads
    [name, sizes, repetitions, goal] = w{1}{:};
    [I, X, Y] = smooth_warp (sizes);
    ## First: the plug-in loaded afresh, on memory that no call has used.
    [t_first, t_later] = first_and_later ("bilistack", @() bilistack (I, X, Y), repetitions);
    t_kernel_call = paired_kernel_times (@() kernel_times (1, 1, I, X, Y), @() bilistack (I, X, Y), repetitions);
    outside = NaN (size (X));
    [t_in, t_out] = paired_times (@() bilistack (I, X, Y), @() bilistack (I, outside, Y), repetitions);
    shares{end + 1} = {name, t_kernel_call, t_in, t_out, t_first, t_later};
    if (strcmp (name, "F"))
      continue;  # the host's share only: too large to time interp2 on often
    endif
    [t_oct, t_mex] = paired_times (@() bilistack (I, X, Y), @() bilistack_via_mex (I, X, Y), repetitions);
    [mb_oct, mb_mex] = deal (NaN);
    if (numel (X) * size (I, 3) * 8 >= 2^25)
      mb_oct = peak_growth_mb (@() bilistack (I, X, Y));
      mb_mex = peak_growth_mb (@() bilistack_via_mex (I, X, Y));
    endif
    peer = @() interp2_each_image (I, X, Y);
    t_peer = median_time (peer, 5);
    report (name, t_kernel_call(2), t_oct, t_mex, mb_oct, mb_mex, "interp2 over the images", t_peer,
            goal * (! strcmp (name, "R")));
    check_close (name, bilistack (I, X, Y), peer ());
    if (strcmp (name, "R") && have_image)
      peer = @() imremap (I, X, Y, "bilinear", NaN);
      t_peer = median_time (peer, 5);
      report (name, t_kernel_call(2), t_oct, t_mex, mb_oct, mb_mex, "imremap", t_peer, goal);
      check_close (name, bilistack (I, X, Y), peer ());
    endif
    ## The same call with every point outside: no interpolation, only the
    ## output to create and fill with NaN and one pass over X and Y.
    [t_oct, t_mex] = paired_times (@() bilistack (I, outside, Y), @() bilistack_via_mex (I, outside, Y), repetitions);
    printf ("| %s, every point outside | %.2f | %.2f | %.2f | %.2fx | | | | |\n", name, 1e3 * t_out, 1e3 * t_oct,
            1e3 * t_mex, t_mex / t_oct);
  endfor
  if (! have_image)
    printf ("\nThe image package is not installed (Debian: octave-image): imremap was not timed.\n");
  endif

  ## D1: a random 1024 x 1024 x 3 image, sigma = -0.05; D2 4096 x 4096 x 3
  ## for the host's share alone.
  for w = {{"D2", 4096, 6}, {"D1", 1024, 10}}
    [name, side, repetitions] = w{1}{:};
    rand ("seed", 20261222);
    F = rand (side, side, 3);
    [t_first, t_later] = first_and_later ("driftmap", @() drift_both (@driftmap, F), repetitions);
    t_kernel_call = paired_kernel_times (@() kernel_times (2, 1, F, -0.05), @() drift_both (@driftmap, F), repetitions);
    shares{end + 1} = {name, t_kernel_call, NaN, NaN, t_first, t_later};
  endfor
  [t_oct, t_mex] = paired_times (@() drift_both (@driftmap, F), @() drift_both (@driftmap_via_mex, F), 10);
  [mb_oct, mb_mex] = deal (NaN);
  t_peer = median_time (@() driftmap_whole_array (F, -0.05), 5);
  report ("D1", t_kernel_call(2), t_oct, t_mex, mb_oct, mb_mex, "vectorised Octave", t_peer, 35);
  [dc, dr] = driftmap (F, 1024, 1024, 0, -0.05);
  [pc, pr] = driftmap_whole_array (F, -0.05);
  inner = 6:1019;
  d = max (max (abs (dc(inner, inner) - pc(inner, inner))(:)), max (abs (dr(inner, inner) - pr(inner, inner))(:)));
  if (d > 1e-12)
    printf ("  D1: driftmap and the Octave formulation disagree (max difference %g)\n", d);
  endif
  printf ("\n.oct alone: the .oct call timed in turns with its kernel (below); .oct and .mex: the two timed in turns.\n");
  printf ("peer / .oct alone: the Octave peer's time over the .oct's; goals: B1 40x, B2 35x, R 20x imremap, D1 35x;\n");
  printf (".oct vs .mex: goal 1.8x for B2 and R\n");
endfunction

function report (name, t_alone, t_oct, t_mex, mb_oct, mb_mex, peer_name, t_peer, goal)
  ratio = t_peer / t_alone;
  mark = "";
  if (goal > 0 && ratio < goal)
    mark = sprintf (" (goal %dx missed)", goal);
  endif
  memory = "";
  if (! isnan (mb_oct))
    memory = sprintf ("%.0f / %.0f", mb_oct, mb_mex);
  endif
  printf ("| %s | %.2f | %.2f | %.2f | %.2fx | %s | %s | %.2f | **%.1fx**%s |\n", name, 1e3 * t_alone, 1e3 * t_oct,
          1e3 * t_mex, t_mex / t_oct, memory, peer_name, 1e3 * t_peer, ratio, mark);
endfunction

## Medians of two functions timed in turns, so that both see the same
## machine over the run.
function [t_a, t_b] = paired_times (a, b, repetitions)
  a ();
  b ();
  times = zeros (2, repetitions);
  for i = 1:repetitions
    tic;
    a ();
    times(1, i) = toc;
    tic;
    b ();
    times(2, i) = toc;
  endfor
  t_a = median (times(1, :));
  t_b = median (times(2, :));
endfunction

## The workloads' images and their smooth warp.
function [I, X, Y] = smooth_warp (sizes)
  rand ("seed", 20261222);
  I = rand (sizes);
  [C, R] = meshgrid (1:sizes(2), 1:sizes(1));
  X = C + 0.3 * sin (R / 40) + 0.2;
  Y = R + 0.3 * cos (C / 50) + 0.1;
endfunction

## The first call of the plug-in NAME, unloaded first so that Octave loads
## it again, and the median of the later ones.
function [t_first, t_later] = first_and_later (name, f, repetitions)
  clear (name);
  tic;
  f ();
  t_first = toc;
  t_later = median_time (f, repetitions, false);
endfunction

## The kernel's own times (what kernel_times gives) and the call's, in
## turns; medians, kernel first.
function t = paired_kernel_times (kernel, call, repetitions)
  call ();
  times = zeros (2, repetitions);
  for i = 1:repetitions
    times(1, i) = kernel ();
    tic;
    call ();
    times(2, i) = toc;
  endfor
  t = median (times, 2);
endfunction

## The host's share of each call, from the rows that run_workloads gathered:
## {name, [kernel; call], call, call with every point outside, first, later}.
function print_shares (shares)
  printf ("\nThe host's share, .oct: medians of wall-clock times, ms (kernel: the kernel alone on the same inputs)\n\n");
  printf ("| workload | kernel | call | call / kernel | every point outside | outside / inside | first call | later calls | first / later |\n");
  printf ("|---|---|---|---|---|---|---|---|---|\n");
  missed = {};
  for i = 1:numel (shares)
    [name, kc, t_in, t_out, t_first, t_later] = shares{i}{:};
    share = kc(2) / kc(1);
    goals = any (strcmp (name, {"B1", "B2", "R"}));
    if (goals && share > 1.15)
      missed{end + 1} = sprintf ("%s call %.2fx its kernel (goal 1.15x)", name, share);
    endif
    outside = "";
    if (! isnan (t_out))
      outside = sprintf ("%.2f | %s", 1e3 * t_out, bold_if (goals, t_out / t_in));
      if (goals && t_out / t_in > 0.4)
        missed{end + 1} = sprintf ("%s every point outside %.2fx (goal 0.4x)", name, t_out / t_in);
      endif
    else
      outside = " | ";
    endif
    first = t_first / t_later;
    if (strcmp (name, "F") && first > 1.3)
      missed{end + 1} = sprintf ("F first call %.2fx the later ones (goal 1.3x)", first);
    endif
    printf ("| %s | %.2f | %.2f | %s | %s | %.2f | %.2f | %s |\n", name, 1e3 * kc(1), 1e3 * kc(2),
            bold_if (goals, share), outside, 1e3 * t_first, 1e3 * t_later, bold_if (strcmp (name, "F"), first));
  endfor
  printf ("\nGoals (bold): call within 1.15x its kernel and every point outside at most 0.4x (B1, B2, R); ");
  printf ("first call at most 1.3x the later ones (F, 2000 x 2000 x 8).\n");
  if (isempty (missed))
    printf ("Goals: all met\n");
  else
    printf ("Goals missed: %s\n", strjoin (missed, "; "));
  endif
endfunction

function text = bold_if (held, ratio)
  if (held)
    text = sprintf ("**%.2fx**", ratio);
  else
    text = sprintf ("%.2fx", ratio);
  endif
endfunction

function t = median_time (f, repetitions, warm)
  if (nargin < 3 || warm)
    f ();  # warm up: the first call loads the plug-in and touches the memory
  endif
  times = zeros (1, repetitions);
  for i = 1:repetitions
    tic;
    f ();
    times(i) = toc;
  endfor
  t = median (times);
endfunction

## Growth of peak resident memory over one call, in MB (Linux: the peak is
## reset through /proc/self/clear_refs).
function mb = peak_growth_mb (f)
  mb = NaN;
  fid = fopen ("/proc/self/clear_refs", "w");
  if (fid < 0)
    return;
  endif
  fputs (fid, "5");
  fclose (fid);
  before = status_kb ("VmRSS");
  out = f ();
  mb = (status_kb ("VmHWM") - before) / 1024;
endfunction

function kb = status_kb (field)
  tokens = regexp (fileread ("/proc/self/status"), [field ':\s*(\d+)\s*kB'], "tokens", "once");
  kb = str2double (tokens{1});
endfunction

## The peer's arithmetic differs, so only closeness is checked.
function check_close (name, ours, peer)
  d = abs (ours - peer);
  if (max (d(:)) > 1e-12 || any (isnan (ours(:)) != isnan (peer(:))))
    printf ("  %s: bilistack and its peer disagree (max difference %g)\n", name, max (d(:)));
  endif
endfunction

function out = interp2_each_image (I, X, Y)
  k = size (I, 3);
  out = zeros ([size(X), k]);
  for i = 1:k
    out(:, :, i) = interp2 (I(:, :, i), X, Y, "linear");
  endfor
endfunction

function dc = drift_both (f, F)
  [dc, ~] = f (F, rows (F), columns (F), 0, -0.05);
endfunction
