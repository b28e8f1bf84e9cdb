#!/usr/bin/env bash
# `make demo` stops when told. In a scratch copy of the tree's Makefile and
# demo/ (with the plug-ins under test as its build/release/oct), `make demo`
# runs on a small picture with many steps and, once it smooths, gets
# SIGTERM, SIGINT or SIGHUP, or its Octave gets SIGTERM or SIGINT. Within a
# second no process of the demo may be left, and the copy must hold exactly
# the files it held before, ignored ones too: no octave-workspace, no picture
# half-written and no output folder (this run made it).
#
# make is started as from a terminal, with SIGINT and SIGQUIT not ignored
# (job control on; a shell without it starts background commands ignoring
# both, and make keeps them ignored).
#
# Usage: run_make_demo_signal_check.sh SOURCE_DIR PLUGIN_DIR
set -u
source_dir=$1 plugin_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
clone=$scratch/clone
mkdir -p "$clone/build/release" "$scratch/tmp"
cp -r "$source_dir/Makefile" "$source_dir/demo" "$clone/"
ln -s "$plugin_dir" "$clone/build/release/oct"
files() { (cd "$clone" && find . | sort); }
files >"$scratch/before"
octave-cli -q --norc --eval "imwrite (uint8 (255 * rand (160, 160, 3)), '$scratch/picture.png')" || exit 1

alive() {  # alive PID: the process runs (a zombie does not)
    [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}
children() { echo $(cat /proc/"$1"/task/*/children 2>/dev/null); }

set -m
status=0
for case in ${CASES:-make:TERM make:INT make:HUP octave:TERM octave:INT}; do
    target=${case%:*} signal=${case#*:}
    log=$scratch/$target-$signal.log
    # -o all: the plug-ins are the ones under test, not built here; nor is
    # any package installed.
    (cd "$clone" && exec env TMPDIR="$scratch/tmp" make -o all demo DEPENDENCIES=true \
         IMAGE="$scratch/picture.png" STEPS=5000) >"$log" 2>&1 &
    make_pid=$!
    for _ in $(seq 300); do
        grep -q 'smoothing 160 x 160' "$log" && break
        sleep 0.05
    done
    runner=$(children "$make_pid")
    # The runner's children: Octave, and the sleep of its watch.
    octave_pid=$(for p in $(children "$runner"); do case $(cat /proc/$p/comm 2>/dev/null) in octave*) echo "$p" ;; esac; done)
    if [ -z "$runner" ] || [ -z "$octave_pid" ]; then
        echo "$case: the demo did not start:"; cat "$log"; status=1
        kill -KILL $make_pid $runner $octave_pid 2>/dev/null; wait; continue
    fi
    if [ "$target" = make ]; then kill -s "$signal" "$make_pid"; else kill -s "$signal" "$octave_pid"; fi
    left=""
    for _ in $(seq 20); do
        left=$(for p in $make_pid $runner $octave_pid; do alive "$p" && echo "$p"; done)
        [ -z "$left" ] && break
        sleep 0.05
    done
    wait "$make_pid" 2>/dev/null
    ended=$?
    left=$(echo $left)
    changed=$(files | diff "$scratch/before" - | sed -n 's/^[<>] //p' | tr '\n' ' ')
    scraps=$(ls -A "$scratch/tmp")
    echo "SIG$signal to $target: make's status $ended; left running: ${left:-nothing};" \
         "new or gone in the copy: ${changed:-nothing}; left in TMPDIR: ${scraps:-nothing}"
    if [ -n "$left" ]; then
        echo "  still running a second after the signal:"; ps -o pid,stat,args -p "${left// /,}"
        kill -KILL $left 2>/dev/null; status=1
    fi
    if grep -q '^Done in' "$log" || [ "$ended" -eq 0 ]; then
        echo "  the demo ran to its end:"; cat "$log"; status=1
    fi
    if [ -n "$changed$scraps" ]; then status=1; fi
    rm -rf "$clone/build/demo" "$scratch/tmp"/*
done
exit $status
