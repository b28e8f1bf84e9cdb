#!/bin/sh
# Runs one command block of a page, as a reader would from the top of the
# repository: in ROOT, a scratch copy of the sources with the build folders
# the pages name (tests/docs/CMakeLists.txt makes them), with HOME a scratch
# folder beside ROOT that the page's blocks share, as a reader's blocks share
# one home (what `make install` puts into ~ is there for the next block).
#
#   run_block.sh AWK PAGE LINE LANGUAGE ROOT SCRATCH OCTAVE_CLI PLUGIN_DIR
#
# Which fences are commands is command_blocks.awk's rule: sh, bash, shell and
# console blocks run in sh (bash for bash) with -e, so the first failing
# command ends the block; octave and matlab blocks run in one octave-cli
# (MATLAB's blocks in the syntax it shares with Octave), with PLUGIN_DIR on
# the path as after installing and pkg's prefix and package lists in
# SCRATCH, so that `pkg install` installs there, as root too. A block fails
# when it exits non-zero or when Octave warns (a line "warning: ...").
set -u
awk_program=$1 page=$2 line=$3 language=$4 root=$5 scratch=$6 octave_cli=$7 plugin_dir=$8
here=$(cd "$(dirname "$0")" && pwd)

home="$(dirname "$root")/home.$(basename "$page" .md)"
rm -rf "$scratch"
mkdir -p "$scratch" "$home"
block="$scratch/block"
if ! "$awk_program" -v mode=extract -v at="$line" -f "$here/command_blocks.awk" "$page" > "$block"; then
    echo "$page:$line: no command block opens here any more: the page changed since the tests were configured (build again)"
    exit 1
fi
echo "$page:$line, a $language block, run in $root:"
sed 's/^/  | /' "$block"
echo

case $language in
    octave|matlab)
        program="$scratch/run_block.m"
        # The block's text as it stands, after what puts the tests' plug-ins
        # and package folders in place.
        {
            printf 'pkg ("prefix", "%s", "%s");\n' "$scratch/packages" "$scratch/packages"
            printf 'pkg ("local_list", "%s");\n' "$scratch/local_packages"
            printf 'pkg ("global_list", "%s");\n' "$scratch/global_packages"
            printf 'addpath ("%s");\n' "$plugin_dir"
            printf 'cd ("%s");\n' "$root"
            cat "$block"
        } > "$program"
        set -- "$octave_cli" --no-gui --norc --no-history --quiet "$program" ;;
    bash) set -- bash -e "$block" ;;
    *) set -- sh -e "$block" ;;
esac

log="$scratch/output"
{ (cd "$root" && HOME="$home" "$@" < /dev/null); echo $? > "$scratch/status"; } 2>&1 | tee "$log"
status=$(cat "$scratch/status")
if [ "$status" -ne 0 ]; then
    echo "$page:$line: the block failed (exit status $status)"
    exit 1
fi
if grep -q '^warning: ' "$log"; then
    grep '^warning: ' "$log"
    echo "$page:$line: the block ran, but Octave warned (above)"
    exit 1
fi
echo "$page:$line: the block ran"
