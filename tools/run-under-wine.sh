#!/bin/sh
# Runs a Windows program under Wine, quietly and without a display, in the
# given prefix, which is made on first use. Usage:
#   tools/run-under-wine.sh PREFIX program.exe [arguments...]
# The Wine program is $STACKWARP_WINE, or that of Debian's wine64:
# /usr/lib/wine/wine64 (Debian 12 and 13) or /usr/lib/x86_64-linux-gnu/wine/wine
# (from unstable's Wine 10 on).
set -eu

[ $# -ge 2 ] || { echo "usage: $0 PREFIX program.exe [arguments...]" >&2; exit 2; }
prefix=$1
shift
wine=${STACKWARP_WINE:-}
if [ -z "$wine" ]; then
    for wine in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine; do
        [ -x "$wine" ] && break
    done
fi
[ -x "$wine" ] || { echo "$0: $wine not found: install Debian's wine64" >&2; exit 127; }

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer at the first start, and no window ever.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# The first start makes the prefix; tests that start at once wait for it.
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            "$wine" wineboot --init >/dev/null 2>&1 || true
            wineserver=${wine%/*}/wineserver
            [ -x "$wineserver" ] && "$wineserver" -w
            [ -f "$prefix/system.reg" ] || { echo "$0: wineboot could not make the prefix $prefix" >&2; exit 1; }
        fi
    ) 9>"$prefix.lock"
fi

exec "$wine" "$@"
