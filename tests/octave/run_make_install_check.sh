#!/bin/sh
# `make install` and `make uninstall` into a scratch PREFIX, from a scratch
# copy of the tree's Makefile whose build/release is the build under test:
# the install puts both builds, their help files and the self-test into
# PREFIX/stackwarp, Octave finds the native plug-ins there after the one
# addpath that make install prints and the self-test passes; the uninstall
# leaves PREFIX as it was, empty.
#
# Usage: run_make_install_check.sh SOURCE_DIR BUILD_DIR OCTAVE_CLI
set -u
source_dir=$1 build_dir=$2 octave=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree/build" "$scratch/prefix"
cp "$source_dir/Makefile" "$scratch/tree/"
ln -s "$build_dir" "$scratch/tree/build/release"
prefix=$scratch/prefix
# -o all: the build under test, as it is.
(cd "$scratch/tree" && make -o all install PREFIX="$prefix") >"$scratch/install.log" 2>&1 ||
    { echo "make install failed:"; cat "$scratch/install.log"; exit 1; }
status=0
installed=$(cd "$prefix" && find . ! -type d | sort | tr '\n' ' ')
expected="./stackwarp/bilistack.m ./stackwarp/bilistack.oct ./stackwarp/driftmap.m ./stackwarp/driftmap.oct ./stackwarp/mex/bilistack.m ./stackwarp/mex/bilistack.mex ./stackwarp/mex/driftmap.m ./stackwarp/mex/driftmap.mex ./stackwarp/stackwarp_selftest.m "
echo "installed: $installed"
[ "$installed" = "$expected" ] || { echo "expected: $expected"; status=1; }
addpath=$(sed -n "s/^In Octave: \(addpath ('[^']*')\), then stackwarp_selftest.*/\1/p" "$scratch/install.log")
[ -n "$addpath" ] || { echo "make install did not say what to addpath:"; cat "$scratch/install.log"; status=1; }
(cd "$scratch" && "$octave" --no-gui --norc --no-history --quiet --eval "$addpath;
  found = which ('bilistack');
  printf ('bilistack found: %s\n', found);
  [passed, failed] = stackwarp_selftest ();
  exit (! (strcmp (found, '$prefix/stackwarp/bilistack.oct') && passed > 0 && failed == 0))") >"$scratch/octave.log" 2>&1 ||
    { echo "Octave did not find and pass the installed plug-ins:"; cat "$scratch/octave.log"; status=1; }
grep '^bilistack found' "$scratch/octave.log"
(cd "$scratch/tree" && make uninstall PREFIX="$prefix") >"$scratch/uninstall.log" 2>&1 ||
    { echo "make uninstall failed:"; cat "$scratch/uninstall.log"; status=1; }
left=$(ls -A "$prefix")
echo "left in PREFIX after make uninstall: ${left:-nothing}"
[ -z "$left" ] || status=1
exit $status
