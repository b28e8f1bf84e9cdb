#!/bin/sh
# Usage: report_paths.sh BUILD_DIR PRESET...
#
# The last lines of `make test`: which of the kernels' paths (scalar, AVX2,
# AVX-512, NEON) the presets' tests ran natively, which emulated and which
# not at all, from this CPU's flags and the last ctest log of each preset
# (BUILD_DIR/PRESET/Testing/Temporary/LastTest.log). A test of a path is a
# GoogleTest case whose name names it (Avx512..., .../avx512, Neon...); it
# ran in a preset if such a case passed there, and it did not if every such
# case reported itself skipped; the digest, which names each path it runs when it
# runs more than one (the dispatched one first, otherwise the scalar one
# alone), counts for those. The cases that hold the emulated AVX-512 paths to
# the native ones (EmulatedAvx512.*) are counted apart.
set -eu
build=$1
shift

cpu=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
family=$(grep -m1 '^cpu family' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
has() {
    for flag in "$@"; do
        case "$flags" in *" $flag "*) ;; *) echo no; return ;; esac
    done
    echo yes
}

# How a preset runs the code it builds.
mode_of() {  # mode_of PRESET PATH
    case "$1" in
        arm64) echo "under qemu-aarch64" ;;
        windows) echo "natively under Wine" ;;
        avx512-emulated) if [ "$2" = avx512 ]; then echo "emulated (SIMDe on AVX2 and FMA)"; else echo natively; fi ;;
        *) echo natively ;;
    esac
}

# One line per preset and path: PRESET PATH PASSED SKIPPED FAILED.
counts=$(for preset in "$@"; do
    log=$build/$preset/Testing/Temporary/LastTest.log
    [ -f "$log" ] || continue
    awk -v preset="$preset" '
        function path_of(name) {
            name = tolower(name)
            if (name ~ /emulatedavx512\./) return "compare"
            if (name ~ /avx-?512/) return "avx512"
            if (name ~ /avx2/) return "avx2"
            if (name ~ /neon/) return "neon"
            if (name ~ /scalar/) return "scalar"
            return ""
        }
        /^[0-9]+\/[0-9]+ Test: / { test = $3; digest_paths = "" }
        test == "digest" && /^(AVX-512|AVX2|NEON|scalar) path:$/ { digest_paths = digest_paths " " path_of($1) }
        test == "digest" && /^Test (Passed|Failed)/ {
            if (digest_paths == "") digest_paths = " scalar"
            n = split(digest_paths, ran, " ")
            for (i = 1; i <= n; ++i) count[ran[i], $2 == "Passed." ? "passed" : "failed"]++
            test = ""
        }
        /^\[       OK \] [^ ]+ \(/ { state = "passed" }
        /^\[  SKIPPED \] [^ ]+ \(/ { state = "skipped" }
        /^\[  FAILED  \] [^ ]+ \(/ { state = "failed" }
        state != "" {
            path = path_of($4)
            if (path != "") count[path, state]++
            state = ""
        }
        END {
            n = split("scalar avx2 avx512 compare neon", paths, " ")
            for (i = 1; i <= n; ++i) {
                p = paths[i]
                printf "%s %s %d %d %d\n", preset, p, count[p, "passed"], count[p, "skipped"], count[p, "failed"]
            }
        }' "$log"
done)

# For one path: "mode: preset preset; ...", then the presets where it was
# skipped or failed.
summary_of() {  # summary_of PATH
    printf '%s\n' "$counts" | awk -v path="$1" '$2 == path' | while read -r preset _ passed skipped failed; do
        if [ "$failed" -gt 0 ]; then
            echo "FAILED|$preset"
        elif [ "$passed" -gt 0 ]; then
            if [ "$1" = compare ]; then echo "ran (native against emulated)|$preset"; else echo "$(mode_of "$preset" "$1")|$preset"; fi
        elif [ "$skipped" -gt 0 ]; then
            echo "not run (its tests skipped)|$preset"
        fi
    done | awk -F'|' '
        { if (!($1 in list)) order[++n] = $1; list[$1] = list[$1] " " $2 }
        END {
            if (n == 0) { printf "no test of it in these presets"; exit }
            for (i = 1; i <= n; ++i) printf "%s%s:%s", (i > 1 ? "; " : ""), order[i], list[order[i]]
        }'
    echo
}

echo "Kernel paths tested, on $cpu (family $family; AVX2 and FMA: $(has avx2 fma), AVX-512F, DQ and VL: $(has avx512f avx512dq avx512vl)):"
echo "  scalar:   $(summary_of scalar)"
echo "  AVX2:     $(summary_of avx2)"
echo "  AVX-512:  $(summary_of avx512)"
echo "  AVX-512 emulated against native, bit for bit: $(summary_of compare)"
# The AArch64 paths, which only the arm64 preset builds and runs (under
# qemu-aarch64); other builds report their NEON tests skipped.
echo "  NEON:     $(summary_of neon)"
