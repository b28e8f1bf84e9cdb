## seconds = stackwarp_frames_cluster (connections, in_files, out_files)
## seconds = stackwarp_frames_cluster (connections, in_files, out_files, sigma, steps)
## seconds = stackwarp_frames_cluster (connections, in_files, out_files, sigma, steps, folders)
##
## stackwarp_frames over the machines of a cluster of Octave's parallel
## package, with netcellfun: CONNECTIONS comes from pconnect, and every server
## runs the files it is given on as many local processes as it has cores (or
## as network_set (connections, "nlocaljobs", n) says). The servers read the
## frames from IN_FILES and write OUT_FILES themselves, so the names must lead
## to the same files on every machine (a shared file system); only file names
## and times travel over the network. An error in any file ends the call
## with an error that names the file, once every other file is done.
##
## FOLDERS (default: the folders of bilistack, driftmap and stackwarp_frames on
## this machine) are added to the load path of every server first; they must
## exist there too.
##
## A server runs whatever its clients send it: start servers with TLS-SRP
## authentication (the default of pserver and pconnect) or only on a network
## where every machine and every user is trusted, never as root.
##
## Example, with servers started on node1 and node2 (see docs/parallel.md):
##   pkg load parallel
##   connections = pconnect ({"node1", "node2"});
##   stackwarp_frames_cluster (connections, in, out);
##   sclose (connections);
function seconds = stackwarp_frames_cluster (connections, in_files, out_files, sigma, steps, folders)
  if (nargin < 3)
    print_usage ();
  endif
  if (nargin < 4)
    sigma = [];
  endif
  if (nargin < 5)
    steps = [];
  endif
  if (nargin < 6)
    folders = unique (cellfun (@(name) fileparts (which (name)), {"bilistack", "driftmap", "stackwarp_frames"},
                               "UniformOutput", false));
  endif
  [in_files, out_files] = frame_file_lists (in_files, out_files, "stackwarp_frames_cluster");
  folders = cellstr (folders);
  ## The servers' processes for this client fork their workers after this.
  reval (sprintf ("addpath (%s);", strjoin (cellfun (@(f) ["'" strrep(f, "'", "''") "'"], folders,
                                                     "UniformOutput", false), ", ")), connections);
  [seconds, failures] = netcellfun (connections, @(in, out) stackwarp_frames (in, out, sigma, steps),
                                    in_files, out_files, "UniformOutput", false, "ChunkSize", 1);
  seconds = stackwarp_frames_failures (seconds, failures, in_files, "stackwarp_frames_cluster");
endfunction
