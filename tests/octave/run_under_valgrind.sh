#!/usr/bin/env bash
# Runs a plug-in's Octave tests (its %! blocks, through run_octave_tests.m)
# in an octave-cli under valgrind's memcheck, and fails when the tests fail
# or when memcheck reports any error, or any definite leak, with a frame in
# the plug-ins: in a .oct or .mex of PLUGIN_DIR or in a source file under
# SOURCE_DIR.
# What memcheck reports inside Octave alone is counted but not held against
# the plug-ins.
#
# Usage: run_under_valgrind.sh VALGRIND OCTAVE_CLI PLUGIN_DIR SOURCE_DIR NAME
# Exits 77 (skipped) under qemu's user-mode emulation.
set -u

valgrind=$1 octave=$2 plugin_dir=$3 source_dir=$4 name=$5
# In the arm64 roots every program runs under qemu's user-mode emulation
# (tools/octave-roots.sh), and memcheck's own translation of each instruction,
# translated again by qemu, did not get an octave-cli to its first command in
# 9 minutes.
if [ -n "${STACKWARP_UNDER_QEMU:-}" ]; then
    echo "SKIPPED: memcheck cannot run under qemu's user-mode emulation ($STACKWARP_UNDER_QEMU): valgrind, translated by qemu in turn, does not start Octave within the test's time"
    exit 77
fi
cd "$(dirname "$0")" || exit 1  # where run_octave_tests.m lives
log=$(mktemp "${TMPDIR:-/tmp}/valgrind-$name.XXXXXX")
trap 'rm -f "$log"' EXIT

# Tests that need an allocation beyond any memory to fail as C++ and C make
# it fail leave themselves out: memcheck aborts instead of throwing
# std::bad_alloc, and reports the size as an error.
STACKWARP_UNDER_MEMCHECK=1 "$valgrind" --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --num-callers=30 --fullpath-after= --log-file="$log" \
    "$octave" --no-gui --norc --no-history --quiet \
    --eval "exit (run_octave_tests ('$plugin_dir', '$name'))"
status=$?

# memcheck's records are runs of lines "==PID== text", each ended by an
# empty "==PID== " line; a record is ours when one of its frames is.
ours=$(awk -v mex="(in $plugin_dir/" -v src="($source_dir/" '
    { text = $0; sub(/^==[0-9]+== ?/, "", text) }
    text == "" { if (record != "" && (index(record, mex) || index(record, src))) print record; record = ""; next }
    { record = record text "\n" }
    END { if (record != "" && (index(record, mex) || index(record, src))) print record }
' "$log")
summary=$(grep -E 'ERROR SUMMARY' "$log" | tail -n 1 | sed 's/^==[0-9]*== //')

echo "memcheck, all of Octave: $summary"
if [ -n "$ours" ]; then
    echo "memcheck reports errors in the plug-ins:"
    echo "$ours"
    exit 1
fi
if [ $status -ne 0 ]; then
    echo "the Octave tests of $name failed under valgrind (exit status $status)"
    exit 1
fi
echo "memcheck: no error and no definite leak in the plug-ins"
