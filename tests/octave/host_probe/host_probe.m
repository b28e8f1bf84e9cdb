% HOST_PROBE  A plug-in for testing the host adapters (not installed).
%
%   [M, S] = host_probe(Message, Bytes, Rows, Cols, Pages)
%
%   Returns a Rows x Cols matrix M and a Rows x Cols x Pages array S, both
%   new from the host. With a non-empty Message (as double(text)), takes
%   Bytes with mxCalloc and then refuses the call with that message.

%!function kb = resident_kb ()
%!  tokens = regexp (fileread ("/proc/self/status"), 'VmRSS:\s*(\d+)\s*kB', "tokens", "once");
%!  kb = str2double (tokens{1});
%!endfunction

%!test
%! ## New arrays are zero-filled, also where the memory was used just before.
%! for i = 1:3
%!   junk = rand (300, 400, 5);
%!   clear junk;
%!   [M, S] = host_probe ([], 0, 300, 400, 5);
%!   assert (size (M), [300 400]);
%!   assert (size (S), [300 400 5]);
%!   assert (all (M(:) == 0) && all (S(:) == 0));
%! endfor
%! [M, S] = host_probe ([], 0, 0, 3, 0);
%! assert (size (M), [0 3]);
%! assert (size (S), [0 3 0]);

%!test
%! ## A refusal names the function exactly once: a message that starts with
%! ## the name and a colon is raised as it stands, any other gets it in front.
%! ## The text is never a format.
%! cases = {"host_probe: already named", "host_probe: already named";
%!          "no name", "host_probe: no name";
%!          "host_probe:no space", "host_probe: host_probe:no space";
%!          "host_probes: another name", "host_probe: host_probes: another name";
%!          "50% of %s and %d", "host_probe: 50% of %s and %d";
%!          "host_probe", "host_probe: host_probe"};
%! for i = 1:rows (cases)
%!   try
%!     host_probe (double (cases{i, 1}), 16, 2, 2, 2);
%!     error ("host_probe accepted a call it must refuse");
%!   catch err
%!     assert (err.message, cases{i, 2});
%!   end_try_catch
%! endfor

%!test
%! ## Memory taken with mxCalloc, and the arrays made for the call, are
%! ## reclaimed when a call ends in an error: 200 refused calls that each
%! ## leave 2 MB and two arrays of 0.5 MB behind would leak 600 MB.
%! for i = 1:20
%!   try, host_probe (double ("refused"), 2^21, 256, 256, 1); catch, end_try_catch
%! endfor
%! before = resident_kb ();
%! for i = 1:200
%!   try, host_probe (double ("refused"), 2^21, 256, 256, 1); catch, end_try_catch
%! endfor
%! assert (resident_kb () - before < 100 * 1024);

%!test
%! ## Memory that no machine has, asked for with mxCalloc or as a new array,
%! ## ends the call with the function's name and the byte count, as Octave's
%! ## MEX layer words it (a count beyond 2^63 wraps to a negative one); the
%! ## native host says the same rather than give the plug-in a null pointer.
%! ## Not under memcheck, which cannot make such an allocation fail.
%! if (! isempty (getenv ("STACKWARP_UNDER_MEMCHECK")))
%!   return;
%! endif
%! cases = {{double("refused"), 2^62, 1, 1, 1}, "host_probe: failed to allocate 4611686018427387904 bytes of memory";
%!          {[], 0, 2^31 - 1, 2^31 - 1, 1}, "host_probe: failed to allocate -34359738360 bytes of memory";
%!          {[], 0, 1, 2^20, 2^31 - 1}, "host_probe: failed to allocate 18014398501093376 bytes of memory"};
%! for i = 1:rows (cases)
%!   try
%!     host_probe (cases{i, 1}{:});
%!     error ("host_probe was given memory that no machine has");
%!   catch err
%!     assert (err.message, cases{i, 2});
%!   end_try_catch
%! endfor
