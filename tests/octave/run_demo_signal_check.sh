#!/bin/sh
# A demo ended by a signal (a closed terminal, kill) leaves nothing in the
# folder it was started from: Octave saves its variables there
# (octave-workspace) unless told not to. For SIGTERM and SIGHUP in turn, the
# demo runs in a scratch folder, gets the signal once it has started work,
# and must end by it (Octave says it caught it), with no file left there but
# its output folder.
#
# Usage: run_demo_signal_check.sh OCTAVE_CLI PLUGIN_DIR DEMO_DIR
set -u
octave=$1 plugin_dir=$2 demo_dir=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for signal in TERM HUP; do
    folder=$scratch/$signal
    mkdir "$folder"
    (cd "$folder" && exec "$octave" --no-gui --norc --no-history --quiet \
        --eval "addpath ('$plugin_dir', '$demo_dir'); stackwarp_demo ('', 'pictures')" >"$scratch/$signal.log" 2>&1) &
    pid=$!
    # The demo has started once it says what it draws.
    for _ in $(seq 600); do
        grep -q 'Drawing the test picture' "$scratch/$signal.log" && break
        sleep 0.1
    done
    kill -s "$signal" "$pid"
    wait "$pid"
    ended=$?
    left=$(cd "$folder" && ls -A | grep -v '^pictures$')
    echo "SIG$signal: exit status $ended; left in its folder: ${left:-nothing}"
    if ! grep -q 'caught signal' "$scratch/$signal.log"; then
        echo "the demo was not ended by SIG$signal:"; cat "$scratch/$signal.log"; status=1
    elif [ -n "$left" ]; then
        status=1
    fi
done
exit $status
