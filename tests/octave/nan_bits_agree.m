## status = nan_bits_agree (calls, repeats, dir1, dir2, ...)
##
## Makes CALLS random calls of each plug-in whose images and features mix
## NaNs of both signs, NA, a signalling NaN, infinities, zeros of both signs,
## huge and subnormal values, at points on the pixel grid, on and beside the
## edges, between pixels and outside, and runs each call REPEATS times on the
## plug-ins of every folder DIR1, DIR2, ... (the .oct or the .mex files of a
## build), with arrays of random sizes made and dropped between the calls so
## that the outputs land at other addresses. Every call must give one result,
## to the bit (NaN payloads and signs included), over every repeat and every
## folder. Prints, per plug-in, how many calls gave more than one result
## within a folder and how many differed between folders; returns 0 when
## none did, 1 otherwise.
function status = nan_bits_agree (calls, repeats, varargin)
  status = 0;
  for name = {"bilistack", "driftmap"}
    name = name{1};
    inputs = make_inputs (name, calls);
    results = cell (numel (varargin), calls);
    within = false (1, calls);
    for d = 1:numel (varargin)
      [results(d, :), unstable] = run_calls (varargin{d}, name, inputs, repeats);
      within |= unstable;
    endfor
    between = false (1, calls);
    for k = 1:calls
      for d = 2:numel (varargin)
        between(k) |= ! isequal (results{1, k}, results{d, k});
      endfor
    endfor
    printf ("%s: %d calls x %d repeats on %d builds: %d with more than one result within a build, %d differing between builds\n",
            name, calls, repeats, numel (varargin), nnz (within), nnz (between));
    if (any (within) || any (between))
      k = find (within | between, 1);
      printf ("  first: call %d\n", k);
      status = 1;
    endif
  endfor
endfunction

## Each call's result bits in one folder, and whether a repeat gave others.
function [bits, unstable] = run_calls (plugin_dir, name, inputs, repeats)
  addpath (plugin_dir);
  unwind_protect
    ## which () names the file by an absolute path; the folder may be given
    ## relative to the current one, or through a link.
    [found_dir, ~, ext] = fileparts (which (name));
    if (! any (strcmp (ext, {".oct", ".mex"}))
        || ! strcmp (canonicalize_file_name (found_dir), canonicalize_file_name (plugin_dir)))
      error ("nan_bits_agree: %s resolves to '%s', not to a plug-in in %s", name, which (name), plugin_dir);
    endif
    bits = cell (1, numel (inputs));
    unstable = false (1, numel (inputs));
    junk = cell (1, 64);
    for r = 1:repeats
      for k = 1:numel (inputs)
        ## Move the heap: make and drop arrays of random sizes.
        junk{randi (64)} = zeros (1, randi (300));
        now = result_bits (name, inputs{k});
        if (r == 1)
          bits{k} = now;
        elseif (! isequal (now, bits{k}))
          unstable(k) = true;
        endif
      endfor
    endfor
  unwind_protect_cleanup
    rmpath (plugin_dir);
    clear (name);
  end_unwind_protect
endfunction

function b = result_bits (name, in)
  if (strcmp (name, "bilistack"))
    out = bilistack (in{:});
    b = typecast (out(:), "uint64");
  else
    [dx, dy] = driftmap (in{:});
    b = typecast ([dx(:); dy(:)], "uint64");
  endif
endfunction

## Values that break a path: NaNs of both signs, Octave's NA, a signalling
## NaN and a negative one with a payload, the infinities, zeros of both
## signs, huge and subnormal numbers.
function v = special_values ()
  v = [NaN, -NaN, NA, hex2num("7ff0000000000bad"), hex2num("fff80000000dead1"), Inf, -Inf, 0, -0, ...
       1e300, -1e300, 2.2250738585072014e-308, 5e-324, -5e-324];
endfunction

function x = with_specials (x, share)
  s = special_values ();
  pick = rand (size (x)) < share;
  x(pick) = s(randi (numel (s), nnz (pick), 1));
endfunction

## Coordinates along an axis of n pixels: the grid, the edges and the doubles
## beside them, between pixels, outside, and non-finite.
function c = coordinates (n, count)
  kinds = randi (6, 1, count);
  c = zeros (1, count);
  for i = 1:count
    switch (kinds(i))
      case {1, 2}
        c(i) = randi (n);
      case 3
        edges = [1, n, 1 - eps / 2, n + eps (n), n - eps (n), 0, n + 1];
        c(i) = edges(randi (numel (edges)));
      case 4
        other = [NaN, Inf, -Inf, -2147483648, 1e12, -0];
        c(i) = other(randi (numel (other)));
      otherwise
        c(i) = 0.5 + n * rand ();
    endswitch
  endfor
endfunction

function inputs = make_inputs (name, calls)
  rand ("state", 24);
  randn ("state", 24);
  inputs = cell (1, calls);
  for k = 1:calls
    if (strcmp (name, "bilistack"))
      rows = randi (7);
      cols = randi (7);
      images = randi (5);
      points = randi (40);
      I = with_specials (randn (rows, cols, images), 0.4);
      inputs{k} = {I, coordinates(cols, points), coordinates(rows, points)};
    else
      M = randi ([11 17]);
      N = randi ([11 15]);
      sigmas = [-1, -0.5, -0.05, 0.3, 2, 0, -0, NaN];
      F = with_specials (rand (M, N, 3), 0.02);
      inputs{k} = {F, M, N, 0, sigmas(randi (numel (sigmas)))};
    endif
  endfor
endfunction
