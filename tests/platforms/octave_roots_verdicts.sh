#!/usr/bin/env bash
# The roots step (tools/octave-roots.sh) fails where it cannot test, rather
# than passing:
#   registry  no root made and a registry that cannot be reached: the run
#             fails; with STACKWARP_ROOTS_OPTIONAL=1 it passes and names each
#             root skipped, with that reason, in its summary too
#   no-tests  a made root whose octave-labelled tests match none of the
#             pattern: the run fails before building, and says so
# Each case runs in seconds: no root is made and nothing is built. Skipped
# (77) where roots cannot be made or entered, and no-tests where no x86 root
# has been made yet (the roots step of `make test` makes them).
#
# Usage: octave_roots_verdicts.sh SCRIPT SCRATCH registry|no-tests
set -u

script=$1 scratch=$2 case=$3
skip() { echo "SKIPPED: $1"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "the roots step needs root (debootstrap, chroot, mounts)"
command -v debootstrap >/dev/null 2>&1 || skip "debootstrap is not installed"
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1

# Runs the roots step's test command with SETTINGS; its output, exit status
# and summary file in $output, $status and $summary.
run() {  # SETTING=VALUE...
    output=$(env STACKWARP_ROOTS_SUMMARY="$scratch/releases.txt" "$@" bash "$script" test 2>&1)
    status=$?
    summary=$(cat "$scratch/releases.txt" 2>/dev/null)
    printf '%s\n-- exit status %d; the summary:\n%s\n' "$output" "$status" "$summary"
}
fail() { echo "FAIL: $1"; exit 1; }

case $case in
    registry)
        unreachable=(STACKWARP_ROOTS="$scratch/roots" STACKWARP_MIRROR=http://127.0.0.1:9/debian
                     STACKWARP_ROOT_SUITES="trixie sid-arm64")
        echo "== no root, no registry"
        run "${unreachable[@]}"
        [ "$status" -ne 0 ] || fail "the run passed with no root and no registry"
        for name in trixie sid-arm64; do
            grep -qF "Debian $name's Octave: failed: no root of $name, and the registry" <<<"$summary" \
                || fail "the summary does not name $name as failed"
        done
        echo "== the same, with STACKWARP_ROOTS_OPTIONAL=1"
        run "${unreachable[@]}" STACKWARP_ROOTS_OPTIONAL=1
        [ "$status" -eq 0 ] || fail "the run failed though the roots were optional"
        for name in trixie sid-arm64; do
            grep -qF "Debian $name's Octave: skipped: no root of $name, and the registry to make one from cannot be reached" \
                <<<"$summary" || fail "the summary does not name $name as skipped, with its reason"
        done
        grep -qF "sid-arm64: skipped: no root of sid-arm64" <<<"$output" || fail "the run did not print the skip"
        ;;
    no-tests)
        roots=${STACKWARP_ROOTS:-/var/cache/stackwarp/roots} root=""
        for name in trixie sid; do
            [ -e "$roots/$name/etc/stackwarp-root" ] && { root=$name; break; }
        done
        [ -n "$root" ] || skip "no x86 root made yet in $roots (the roots step of make test makes them)"
        echo "== $root, with a pattern that matches no test"
        run STACKWARP_ROOTS="$roots" STACKWARP_ROOTS_REFRESH=no STACKWARP_ROOT_SUITES="$root" \
            STACKWARP_ROOT_TESTS='^no such test$'
        [ "$status" -ne 0 ] || fail "the run passed though no test ran"
        grep -qF "no test to run" <<<"$summary" || fail "the summary does not say that no test ran"
        ;;
    *) echo "unknown case $case" >&2; exit 2 ;;
esac
echo "the roots step failed where it could not test, and skipped only when told to"
