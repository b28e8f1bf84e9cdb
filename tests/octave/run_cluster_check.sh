#!/usr/bin/env bash
# The cluster recipe (examples/stackwarp_frames_cluster.m) against a real
# server of Octave's parallel package, on loopback only: a server started as
# an unprivileged user reads the frame files and writes the results itself,
# and they must be the same bits as those of one process (cluster_check.m).
#
# Where the package has TLS-SRP (parallel_generate_srp_data makes
# credentials), the server runs with it, with credentials made for this run,
# and clients without them must be refused. Otherwise (Debian's builds: none
# has TLS, or their GnuTLS has no SRP, "could not generate verifier") the
# server cannot authenticate its clients and runs without TLS. Either way it
# runs in network, host-name and process namespaces of its own, where no
# process outside this test can reach its ports (which the client cannot
# choose) and from which no process outlives the test: the namespaces' first
# process ending ends every other. As root (CI) the server runs as nobody,
# since octave-pserver refuses root, and reads copies of the plug-ins in a
# world-readable scratch folder (a clone under /root is not); as any other
# user it runs as that user, in a user namespace.
#
# Usage: run_cluster_check.sh OCTAVE_CLI PLUGIN_DIR SOURCE_DIR
# Exits 77 (skipped) without the parallel package, without namespaces, or
# when the package's server aborts on each connection (Debian 13's and
# unstable's octave-pserver: "*** buffer overflow detected ***") or cannot
# run a job without the plug-ins (Debian 12's under qemu).
set -u

octave_flags=(--no-gui --norc --no-history --quiet)

if [ "${1:-}" = "--inside" ]; then
    # The namespaces' first process: bring up loopback, name the host, start
    # the server, run the client, stop the server.
    shift
    octave=$1 server=$2 scratch=$3 host=$4 server_uid=$5 server_gid=$6 source_dir=$7 password_file=$8
    if ! { ip link set lo up && hostname "$host"; }; then
        echo "cannot set up the namespaces' loopback and host name"
        exit 1
    fi
    pidfile=/tmp/.octave-$host.pid
    # shellcheck disable=SC2317 # run by the trap
    stop_server() {
        pid=$(cat "$pidfile" 2>/dev/null) && kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 50); do [ -e "$pidfile" ] || break; sleep 0.1; done
    }
    trap stop_server EXIT
    if [ "$(id -u)" -eq 0 ]; then
        as_server=(setpriv --reuid="$server_uid" --regid="$server_gid" --clear-groups --no-new-privs)
    else
        # The capabilities that set up the namespaces end here.
        as_server=(setpriv --inh-caps=-all --ambient-caps=-all --no-new-privs)
    fi
    if [ -n "$password_file" ]; then
        authentication=(--use-tls --auth-file="$scratch/srp-server/passwd")
    else
        authentication=(--no-auth)
    fi
    # octave-pserver starts its server in the background and returns.
    HOME=$scratch/home "${as_server[@]}" "$server" --octave-binary="$octave" "${authentication[@]}" || exit 1
    cd "$scratch" || exit 1
    "$octave" "${octave_flags[@]}" --eval "addpath ('$source_dir/tests/octave');
        exit (cluster_check ('$scratch', $server_uid, '/tmp/octave_error-$host', '$password_file'))"
    exit $?
fi

octave=$(command -v "$1") plugin_dir=$2 source_dir=$(cd "$3" && pwd)

server_folder=$("$octave" "${octave_flags[@]}" --eval 'if (isempty (pkg ("list", "parallel"))) exit (3); endif
    pkg load parallel; disp (fileparts (which ("pserver")))')
case $? in
    0) ;;
    3) echo "SKIPPED: the parallel package is not installed (Debian: apt-get install octave-parallel)"; exit 77 ;;
    *) echo "cannot load the parallel package"; exit 1 ;;
esac
# Where pserver.m looks for the server program: the package's own folder,
# then Debian's.
server=
for candidate in "$server_folder/bin/octave-pserver" /usr/libexec/octave-pserver; do
    [ -x "$candidate" ] && { server=$candidate; break; }
done
[ -n "$server" ] || { echo "no octave-pserver beside $server_folder or in /usr/libexec"; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
    namespaces=(--net --uts --pid --fork --kill-child)
    server_uid=$(id -u nobody) server_gid=$(id -g nobody) || { echo "no user nobody to run the server as"; exit 1; }
else
    namespaces=(--map-current-user --keep-caps --net --uts --pid --fork --kill-child)
    server_uid=$(id -u) server_gid=$(id -g)
fi
if ! unshare "${namespaces[@]}" true 2>/dev/null; then
    echo "SKIPPED: cannot make network and process namespaces here (unshare ${namespaces[*]})"
    exit 77
fi

umask 022
scratch=$(mktemp -d /tmp/stackwarp-cluster.XXXXXX) || exit 1
host=stackwarp-check-$$
cleanup() {
    rm -rf "$scratch"
    # What the server leaves in /tmp, named after the namespaces' host name.
    rm -f "/tmp/.octave-$host.pid" "/tmp/octave_error-$host".*log "/tmp/octave_error-${host}_"*.log
}
trap cleanup EXIT
chmod 755 "$scratch"
mkdir "$scratch/lib" "$scratch/results" "$scratch/home"
for file in "$plugin_dir"/*; do
    [ -f "$file" ] && { cp "$file" "$scratch/lib/" || exit 1; }
done
cp -r "$source_dir"/examples/* "$scratch/lib/" || exit 1
chmod -R a+rX "$scratch/lib"
# The server's Octave loads the client's parallel package: one that the
# client's user installed (pkg install -local) is in that user's package list.
local_list=$("$octave" "${octave_flags[@]}" --eval 'disp (pkg ("local_list"))')
if [ -f "$local_list" ] && [ "${local_list#"$HOME"/}" != "$local_list" ]; then
    mkdir -p "$(dirname "$scratch/home/${local_list#"$HOME"/}")"
    cp "$local_list" "$scratch/home/${local_list#"$HOME"/}" || exit 1
fi

# TLS-SRP, where the package has it: credentials for this run (a random
# password), the server's for the server's user alone.
password_file=
if srp_output=$(cd "$scratch" && mkdir -m 700 srp srp/parallel-srp-data &&
    head -c 24 /dev/urandom | base64 | sed p | "$octave" "${octave_flags[@]}" --eval '
        pkg load parallel;
        if (! exist ("parallel_generate_srp_data")) disp ("this parallel package has no TLS"); exit (3); endif
        pkg ("prefix", [pwd "/srp"], [pwd "/srp"]);
        parallel_generate_srp_data ("stackwarp-check");' 2>&1); then
    password_file=$scratch/srp/parallel-srp-data/client/user_passwd
    cp -r "$scratch/srp/parallel-srp-data/server" "$scratch/srp-server"
    chown -R "$server_uid:$server_gid" "$scratch/srp-server"
else
    # The last line, without the password prompt before Octave's error, nor
    # the line with which every octave-cli ends under qemu (the arm64 roots).
    if [ -n "${STACKWARP_UNDER_QEMU:-}" ]; then
        srp_output=$(grep -vxF 'error: ignoring const execution_exception& while preparing to exit' <<<"$srp_output")
    fi
    srp_output=${srp_output##*$'\n'}
    echo "TLS-SRP is not available here (${srp_output#*error: }): the server runs without TLS"
fi
chown "$server_uid:$server_gid" "$scratch/results"
chown -R "$server_uid:$server_gid" "$scratch/home"

timeout -k 10 240 unshare "${namespaces[@]}" "$0" --inside "$octave" "$server" "$scratch" "$host" \
    "$server_uid" "$server_gid" "$source_dir" "$password_file"
