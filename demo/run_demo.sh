#!/bin/sh
# Runs the demo for `make demo`, and ends it when told: a signal to make, to
# this script or to Octave ends the whole demo at once, with nothing left in
# the source tree.
#
# make forwards SIGTERM to the recipe it runs (this script, which the recipe
# execs), but on SIGINT, SIGHUP or SIGQUIT it only waits for the recipe to
# end; while it waits, the signal is blocked in make (Linux shows it in
# /proc/PID/status), which is how the demo sees that make was told to stop.
# Octave runs in a scratch folder of its own, so that nothing it might save
# on a signal (octave-workspace) lands in the tree, and a picture is only
# ever seen complete: the demo writes each under a temporary name first.
#
# Usage: run_demo.sh OCTAVE_CLI PLUGIN_DIR IMAGE OUT_DIR STEPS SIGMA NOISE
# (IMAGE "" for the demo's own test picture; STEPS, SIGMA, NOISE "" for the
# defaults), from the root of the source tree.
set -u
octave=$1 plugin_dir=$2 image=$3 out_dir=$4 steps=$5 sigma=$6 noise=$7
absolute() { case $1 in /* | "") printf '%s' "$1" ;; *) printf '%s/%s' "$PWD" "$1" ;; esac; }
demo_dir=$(absolute demo) plugin_dir=$(absolute "$plugin_dir")
image=$(absolute "$image") out_dir=$(absolute "$out_dir")
make_pid=$PPID

[ -d "$out_dir" ] && made_out_dir=false || made_out_dir=true
scratch=$(mktemp -d "${TMPDIR:-/tmp}/stackwarp-demo.XXXXXX") || exit 1
octave_pid=
stop() {
    [ -n "$octave_pid" ] && kill -TERM "$octave_pid" 2>/dev/null
}
trap stop INT TERM HUP QUIT

# The demo's settings reach Octave through its environment, whatever they
# hold; Octave never saves its variables on a signal or a crash.
STACKWARP_DEMO_IMAGE=$image STACKWARP_DEMO_DIR=$out_dir STACKWARP_DEMO_STEPS=$steps \
STACKWARP_DEMO_SIGMA=$sigma STACKWARP_DEMO_NOISE=$noise \
    sh -c 'cd "$1" && exec "$2" --no-gui --norc --no-history --quiet --eval "$3"' run_demo "$scratch" "$octave" \
    "sigterm_dumps_octave_core (false); sighup_dumps_octave_core (false); crash_dumps_octave_core (false);
     addpath ('$plugin_dir', '$demo_dir');
     stackwarp_demo (getenv ('STACKWARP_DEMO_IMAGE'), getenv ('STACKWARP_DEMO_DIR'), getenv ('STACKWARP_DEMO_STEPS'),
                     getenv ('STACKWARP_DEMO_SIGMA'), getenv ('STACKWARP_DEMO_NOISE'))" &
octave_pid=$!

# Whether make, which started this script, has gone or is handling a signal
# that ends it: HUP, INT, QUIT or TERM blocked while it waits for us, which
# were not blocked when it started us.
stop_signals() {
    blocked=$(sed -n 's/^SigBlk:[[:space:]]*//p' "/proc/$make_pid/status" 2>/dev/null)
    echo $((0x${blocked:-0} & 0x4007))
}
blocked_at_start=$(stop_signals)
make_stopping() {
    [ -r "/proc/$make_pid/status" ] || return 1
    [ "$(sed -n 's/^PPid:[[:space:]]*//p' /proc/$$/status 2>/dev/null)" = "$make_pid" ] || return 0
    [ $(($(stop_signals) & ~blocked_at_start)) -ne 0 ]
}

while kill -0 "$octave_pid" 2>/dev/null; do
    if make_stopping; then stop; break; fi
    sleep 0.1
done
wait "$octave_pid"
status=$?
# wait returns early when a trapped signal arrives: wait again for the end.
while kill -0 "$octave_pid" 2>/dev/null; do
    sleep 0.05
done
# What an Octave ended by a signal could not tidy itself: pictures not yet
# complete, and the output folder if this run made it and left it empty.
rm -rf "$scratch"
rm -f "$out_dir"/.partial.*.png
if $made_out_dir && [ -d "$out_dir" ]; then rmdir "$out_dir" 2>/dev/null; fi
exit $status
