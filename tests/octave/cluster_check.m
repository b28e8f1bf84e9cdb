## status = cluster_check (scratch, server_uid, server_log, password_file)
##
## The client of run_cluster_check.sh, with a server of the parallel package
## already started on this host in namespaces of its own, and the plug-ins
## and the examples in SCRATCH/lib: writes the test frames into SCRATCH, has
## the server smooth them with stackwarp_frames_cluster on two of its
## processes, and checks that every result is the same bits as in one
## process and was written by the server, as user SERVER_UID; then that a
## file the server cannot read ends the call with an error that names it.
## With PASSWORD_FILE (the client's credentials from
## parallel_generate_srp_data) the server runs with TLS-SRP, and a client
## without TLS and one with a wrong password must be refused; without it
## (empty) the server runs without TLS. Returns 0 when all is well, 77 when
## the server aborts on each connection (its log, SERVER_LOG*, says so: a
## fault of the package, not of the recipe) or cannot run a job without the
## plug-ins, 1 otherwise.
function status = cluster_check (scratch, server_uid, server_log, password_file)
  status = 1;
  pkg load parallel;
  lib = fullfile (scratch, "lib");
  addpath (lib);
  [in_files, reference] = write_test_frames (scratch);
  out_files = strrep (in_files, [filesep "frames" filesep], [filesep "results" filesep]);

  if (isempty (password_file))
    options = struct ("use_tls", false);
  else
    options = struct ("password_file", password_file);
  endif
  [connections, aborted] = connect_to_server (options, server_log);
  if (! isempty (aborted))
    printf (["SKIPPED: this parallel package's octave-pserver aborts on each connection " ...
             "(\"%s\" in its log): the cluster recipe cannot run with it\n"], aborted);
    status = 77;
    return;
  endif
  unwind_protect
    bad = 0;
    if (isempty (password_file))
      printf ("The server runs without TLS\n");
    else
      printf ("The server runs with TLS-SRP, with credentials from parallel_generate_srp_data\n");
      bad += refused (struct ("use_tls", false), "a client without TLS");
      wrong = fullfile (scratch, "wrong_password");
      [fid, message] = fopen (wrong, "w");
      if (fid < 0)
        error ("cluster_check: cannot write %s: %s", wrong, message);
      endif
      fprintf (fid, "%s not-the-password\n", strtok (fileread (password_file)));
      fclose (fid);
      bad += refused (struct ("password_file", wrong), "a client with a wrong password");
    endif
    network_set (connections, "nlocaljobs", 2);
    ## A job without the plug-ins first: a server that cannot run one cannot
    ## run the recipe either (in the arm64 roots under qemu, its processes
    ## fail to save and load values on their pipes).
    try
      doubled = netcellfun (connections, @(x) 2 * x, {1, 2});
    catch err
      doubled = err.message;
    end_try_catch
    if (! isequal (doubled, [2 4]))
      printf (["SKIPPED: this parallel package's server cannot run a job without the plug-ins here " ...
               "(netcellfun of @(x) 2 * x gave %s): the cluster recipe cannot run with it\n"], disp (doubled)(1:end-1));
      status = 77;
      return;
    endif
    seconds = stackwarp_frames_cluster (connections, in_files, out_files, [], [], {lib});
    bad += same_results (reference, out_files, "netcellfun on a server on loopback");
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
    if (status != 77)
      sclose (connections);
    endif
  end_unwind_protect
endfunction

## The server listens a moment after octave-pserver has returned. A server
## that aborts each connection says so in its log: ABORTED is then that
## message, and CONNECTIONS empty.
function [connections, aborted] = connect_to_server (options, server_log)
  aborted = "";
  abort_message = "*** buffer overflow detected ***";
  for attempt = 1:100
    try
      connections = pconnect ({"localhost"}, options);
      return;
    catch err
      for log = glob ([server_log "*"])'
        if (! isempty (strfind (fileread (log{1}), abort_message)))
          connections = [];
          aborted = abort_message;
          return;
        endif
      endfor
      pause (0.2);
    end_try_catch
  endfor
  error ("cluster_check: no server answered on localhost: %s", err.message);
endfunction

## A client that the server must refuse: its connection fails. Returns 1,
## having said so, when it was let in.
function bad = refused (options, who)
  bad = 0;
  try
    connections = pconnect ({"localhost"}, options);
    sclose (connections);
    printf ("%s was let in\n", who);
    bad = 1;
  catch
    printf ("%s is refused, as it must be\n", who);
  end_try_catch
endfunction
