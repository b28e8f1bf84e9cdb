#!/bin/sh
# Usage: tools/unstable-llvm-mca.sh LLVM_MCA_ARGUMENTS...
#
# Runs Debian unstable's llvm-mca, whose scheduling models are newer than
# Debian 12's (Neoverse N1, V1 and V2 have models of their own from LLVM 16
# and 17 on; LLVM 14 takes Cortex-A57's for them), on assembly read from
# standard input. The tests' Debian root of unstable (tools/octave-roots.sh,
# under STACKWARP_ROOTS) is shared and stays as it is: it is only the lower
# layer of an overlay whose changes, LLVM among them, go to LAYER_DIR
# (default /tmp/stackwarp-llvm-mca), mounted in a private mount namespace
# that ends with the command. Needs root; installs LLVM into the layer on
# first use.
set -eu
roots=${STACKWARP_ROOTS:-/var/cache/stackwarp/roots}
layer=${LAYER_DIR:-/tmp/stackwarp-llvm-mca}
[ -d "$roots/sid/usr" ] || { echo "No Debian root of unstable in $roots/sid: make it with tools/octave-roots.sh" >&2; exit 1; }
mkdir -p "$layer/upper" "$layer/work" "$layer/merged"
exec unshare --mount --propagation private sh -c '
set -eu
roots=$1 layer=$2
shift 2
mount -t overlay overlay -o "lowerdir=$roots/sid,upperdir=$layer/upper,workdir=$layer/work" "$layer/merged"
if [ ! -x "$layer/merged/usr/bin/llvm-mca" ]; then
    mount -t proc proc "$layer/merged/proc"
    cp /etc/resolv.conf "$layer/merged/etc/resolv.conf"
    chroot "$layer/merged" sh -c "DEBIAN_FRONTEND=noninteractive apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends llvm" >&2
fi
exec chroot "$layer/merged" llvm-mca "$@"' sh "$roots" "$layer" "$@"
