#!/bin/sh
# check_no_libm_exp.sh NM PLUGIN...
#
# Fails if a built plug-in leaves an exponential of the C library undefined:
# the plug-ins compute e^x with their own correctly rounded function, so that
# their bits do not depend on the C library that the host loads them with.
# A plug-in imports the host's operations at least: one whose imports read
# as none was not read, and fails too, as does a call with no plug-in.
set -eu
nm_tool=$1
shift
[ $# -gt 0 ] || { echo "no plug-in to check" >&2; exit 1; }
status=0
for plugin in "$@"; do
    imports=$("$nm_tool" -D --undefined-only "$plugin" | awk '{ print $NF }' | sed 's/@.*//')
    found=$(printf '%s\n' "$imports" | grep -E '^(__)?(exp|expf|expl|exp2|exp10|expm1)(_finite)?$' || true)
    if [ -z "$imports" ]; then
        echo "$plugin: no undefined symbols read"
        status=1
    elif [ -n "$found" ]; then
        echo "$plugin imports from the C library:" $found
        status=1
    else
        echo "$plugin: no exponential imported ($(printf '%s\n' "$imports" | grep -c .) undefined symbols)"
    fi
done
exit $status
