## status = soak_test (plugin_dir, name, rounds)
##
## Calls plug-in NAME, built in PLUGIN_DIR (as .oct or .mex), many times in this one Octave
## process: each of ROUNDS rounds makes every accepted call of the plug-in's
## list once and, inside try/catch, a share of the refused calls of its table
## (tests/refusals/NAME.txt) in turn, so that every refused call is made once
## every few rounds. Fails when a refused call ends with any other message
## or identifier,
## when the results of the last round differ in any bit from those of the
## first, or when resident memory grows from the end of a warm-up to the end
## by more than an allowance far below what one leaked output per call would
## take. Returns 0 on success, 1 otherwise, for use as an exit status.
function status = soak_test (plugin_dir, name, rounds)
  ## Under qemu's user-mode emulation (the arm64 roots) a tenth of the rounds:
  ## 5000 take about 4 minutes there, and in 500 one leaked output per call
  ## still outgrows the allowance six times over.
  if (! isempty (getenv ("STACKWARP_UNDER_QEMU")))
    rounds = ceil (rounds / 10);
    printf ("%s: %d rounds, a tenth of the native run's, under qemu (%s)\n", name, rounds, getenv ("STACKWARP_UNDER_QEMU"));
  endif
  addpath (plugin_dir);
  accepted = feval (["accepted_calls_" name]);
  refused = refused_calls (name);
  refused_per_round = 8;
  stride = ceil (numel (refused) / refused_per_round);
  warm_up = min (2000, floor (rounds / 10));
  allowance_kb = 8192;

  first = cell (size (accepted));
  last = cell (size (accepted));
  leak_per_call_kb = 0;
  refused_made = 0;
  status = 0;
  for round = 1:rounds
    for i = 1:numel (accepted)
      last{i} = cell (1, accepted{i}.nout);
      [last{i}{:}] = accepted{i}.call ();
      if (round == 1)
        first{i} = last{i};
        leak_per_call_kb = max (leak_per_call_kb, sum (cellfun (@numel, last{i})) * 8 / 1024);
      endif
    endfor
    for i = (1 + mod (round, stride)):stride:numel (refused)
      refused_made += 1;
      try
        if (refused{i}.nout == 0)
          refused{i}.call ();
        else
          out = cell (1, refused{i}.nout);
          [out{:}] = refused{i}.call ();
        endif
        printf ("%s: refused call %s was accepted\n", name, refused{i}.where);
        status = 1;
        return;
      catch err
        if (! strcmp (err.message, refused{i}.message) || ! strcmp (err.identifier, refused{i}.identifier))
          printf ("%s: refused call %s raised '%s' (%s), expected '%s' (%s)\n", name, refused{i}.where, err.message, ...
                  err.identifier, refused{i}.message, refused{i}.identifier);
          status = 1;
          return;
        endif
      end_try_catch
    endfor
    if (round == warm_up)
      rss_warm = resident_kb ();
    endif
  endfor
  rss_end = resident_kb ();

  calls = rounds * numel (accepted) + refused_made;
  printf ("%s: %d calls, resident %d kB after %d rounds, %d kB at the end (allowance %d kB; one leaked output per accepted call would be %.0f kB)\n",
          name, calls, rss_warm, warm_up, rss_end, allowance_kb, leak_per_call_kb * (rounds - warm_up) * numel (accepted));
  if (rss_end - rss_warm > allowance_kb)
    printf ("%s: resident memory grew by %d kB\n", name, rss_end - rss_warm);
    status = 1;
  endif
  for i = 1:numel (accepted)
    if (! same_bits (first{i}, last{i}))
      printf ("%s: accepted call %d gave different results in its last round\n", name, i);
      status = 1;
    endif
  endfor
endfunction

function kb = resident_kb ()
  tokens = regexp (fileread ("/proc/self/status"), 'VmRSS:\s*(\d+)\s*kB', "tokens", "once");
  kb = str2double (tokens{1});
endfunction

function c = accepted_call (nout, call)
  c = struct ("nout", nout, "call", call);
endfunction

## The refused calls of the plug-in's table that Octave can make
## (read_refusal_table.m), each with the call as a function of no arguments.
function refused = refused_calls (name)
  addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "refusals"));
  refused = read_refusal_table (name);
  ## Not the calls on ranges of several GB: should a fault make a refused call
  ## ask for such a range's data, the malformed calls, which make them in
  ## children of bounded memory, fail at once, where this process would take
  ## the machine's memory first.
  refused = refused(cellfun (@(c) isempty (regexp (c.expression, '\d:\d', "once")), refused));
  for i = 1:numel (refused)
    refused{i}.call = str2func (["@() " refused{i}.expression]);
  endfor
endfunction

## Accepted calls large enough that a leaked output would show at once.
function accepted = accepted_calls_bilistack ()
  stack = reshape (sin (1:64*48*5), 64, 48, 5);
  stack(3, 7, 2) = NaN;
  [X, Y] = meshgrid (linspace (0.5, 48.5, 40), linspace (0.5, 64.5, 30));
  edge_x = [1 48 48 48+1e-9 NaN Inf -Inf 0.999 24.5];
  edge_y = [1 64 1 32 2 2 2 2 64];
  accepted = {accepted_call(1, @() bilistack (stack, X, Y)), ...
              accepted_call(1, @() bilistack (stack, edge_x, edge_y)), ...
              accepted_call(1, @() bilistack (reshape (stack, 64, 48, 1, 5), X(1:5, :), Y(1:5, :))), ...
              accepted_call(1, @() bilistack (stack(1, :, :), X(1, :), ones (1, 40))), ...
              accepted_call(1, @() bilistack (zeros (64, 48, 0), X, Y))};
endfunction

function accepted = accepted_calls_driftmap ()
  F = reshape (cos ((1:40*30*3) / 7), 40, 30, 3);
  F(20, 15, 2) = NaN;
  accepted = {accepted_call(2, @() driftmap (F, 40, 30, 0, -1)), ...
              accepted_call(1, @() driftmap (F, 40, 30, [], 0.5)), ...
              accepted_call(2, @() driftmap (F, 12.9, 11.999, "unused", -2)), ...
              accepted_call(2, @() driftmap ([F(:); 1; 2], 40, 30, {}, -1)), ...
              accepted_call(2, @() driftmap (F(1:12*12*3), 12, 12, 0, 0)), ...
              accepted_call(2, @() driftmap ([], -0.5, 2147483647, 0, 1))};
endfunction
