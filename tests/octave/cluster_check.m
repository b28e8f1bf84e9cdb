## status = cluster_check (scratch, server_uid)
##
## The client of run_cluster_check.sh, with a server of the parallel package
## already started on this host without TLS (so only in namespaces of its
## own) and the plug-ins and the examples in SCRATCH/lib: writes the test
## frames into SCRATCH, has the server smooth them with
## stackwarp_frames_cluster on two of its processes, and checks that every
## result is the same bits as in one process and was written by the server,
## as user SERVER_UID; then that a file the server cannot read ends the call
## with an error that names it. Returns 0 when all is well, 1 otherwise.
function status = cluster_check (scratch, server_uid)
  status = 1;
  pkg load parallel;
  lib = fullfile (scratch, "lib");
  addpath (lib);
  [in_files, reference] = write_test_frames (scratch);
  out_files = strrep (in_files, [filesep "frames" filesep], [filesep "results" filesep]);

  connections = connect_to_server ();
  unwind_protect
    network_set (connections, "nlocaljobs", 2);
    seconds = stackwarp_frames_cluster (connections, in_files, out_files, [], [], {lib});
    bad = same_results (reference, out_files, "netcellfun on a server on loopback");
    if (! (isequal (size (seconds), size (in_files)) && all (seconds > 0)))
      printf ("netcellfun: the times per file are %s\n", mat2str (seconds));
      bad += 1;
    endif
    for i = 1:numel (out_files)
      [info, err] = stat (out_files{i});
      if (err == 0 && info.uid != server_uid)
        printf ("%s was written by user %d, not by the server's user %d\n", out_files{i}, info.uid, server_uid);
        bad += 1;
      endif
    endfor

    missing = fullfile (scratch, "frames", "no such frame.mat");
    never = fullfile (scratch, "results", "never.mat");
    bad += raises_naming (@() stackwarp_frames_cluster (connections, {missing}, {never}, [], [], {lib}),
                          "no such frame.mat", "the cluster on a missing file");
    status = double (bad > 0);
  unwind_protect_cleanup
    sclose (connections);
  end_unwind_protect
endfunction

## The server listens a moment after octave-pserver has returned.
function connections = connect_to_server ()
  for attempt = 1:100
    try
      connections = pconnect ({"localhost"}, struct ("use_tls", false));
      return;
    catch err
      pause (0.2);
    end_try_catch
  endfor
  error ("cluster_check: no server answered on localhost: %s", err.message);
endfunction
