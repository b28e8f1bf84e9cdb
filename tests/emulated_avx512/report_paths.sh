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
# the native ones (EmulatedAvx512.*) are counted apart. Last, for each path,
# where it ran under the sanitizers, and every skipped test with its reason.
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
        arm64|arm64-sanitize) echo "under qemu-aarch64" ;;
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
# skipped or failed; with ONLY (a list of presets, one a line), those alone,
# and NONE what to say when none of them has a test of it.
summary_of() {  # summary_of PATH [ONLY NONE]
    printf '%s\n' "$counts" | awk -v path="$1" '$2 == path' | while read -r preset _ passed skipped failed; do
        if [ $# -gt 1 ]; then printf '%s\n' "$2" | grep -qx "$preset" || continue; fi
        if [ "$failed" -gt 0 ]; then
            echo "FAILED|$preset"
        elif [ "$passed" -gt 0 ]; then
            if [ "$1" = compare ]; then echo "ran (native against emulated)|$preset"; else echo "$(mode_of "$preset" "$1")|$preset"; fi
        elif [ "$skipped" -gt 0 ]; then
            echo "not run (its tests skipped)|$preset"
        fi
    done | awk -F'|' -v none="${3:-no test of it in these presets}" '
        { if (!($1 in list)) order[++n] = $1; list[$1] = list[$1] " " $2 }
        END {
            if (n == 0) { printf "%s", none; exit }
            for (i = 1; i <= n; ++i) printf "%s%s:%s", (i > 1 ? "; " : ""), order[i], list[order[i]]
        }'
    echo
}

# Under the sanitizers: for each path, where it ran in the presets built with
# STACKWARP_SANITIZE (AddressSanitizer and UndefinedBehaviorSanitizer), read
# from each preset's CMake cache; every path the logs name, in their order.
sanitized_presets=$(for preset in "$@"; do
    if grep -qx 'STACKWARP_SANITIZE:BOOL=ON' "$build/$preset/CMakeCache.txt" 2>/dev/null; then echo "$preset"; fi
done)
report_sanitized_paths() {
    echo "Kernel paths tested under AddressSanitizer and UndefinedBehaviorSanitizer:"
    printf '%s\n' "$counts" | awk '$2 != "compare" && !seen[$2]++ { print $2 }' | while read -r path; do
        case "$path" in
            scalar) name=scalar ;;
            avx2) name=AVX2 ;;
            avx512) name=AVX-512 ;;
            neon) name=NEON ;;
            *) name=$path ;;
        esac
        printf '  %-9s %s\n' "$name:" "$(summary_of "$path" "$sanitized_presets" "NOT RUN under them in these presets")"
    done
}

# Every skipped test of the presets, with the reason it gave: those that ctest
# reports skipped or not run (from each preset's JUnit file, ctest-results.xml,
# as ctest's log calls them passed), and the GoogleTest cases that skipped
# inside a test that ran a whole suite (the cross and emulated CPUs' runs);
# the reasons from the ctest log, which keeps each test's whole output. A
# test that skipped without a word says so.
report_skipped_tests() {
    echo "Skipped tests, with their reasons:"
    total=0
    for preset in "$@"; do
        log=$build/$preset/Testing/Temporary/LastTest.log
        junit=$build/$preset/ctest-results.xml
        [ -f "$log" ] || continue
        if [ ! -f "$junit" ]; then
            echo "  $preset: no $junit, so which tests ctest skipped as a whole is not known"
            total=$((total + 1))
            junit=/dev/null
        fi
        lines=$(awk -v preset="$preset" -v junit="$junit" '
            function clean(text) { gsub(/^[ \t]+|[ \t]+$/, "", text); return text }
            function unescape(text) {
                gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
                gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text); return text
            }
            FILENAME == junit && /<testcase / {
                name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name); name = unescape(name)
                if ($0 ~ /status="(notrun|disabled)"/) { skipped[name] = "skipped"; order[++n] = name }
                next
            }
            FILENAME == junit && /<skipped message="/ && name in skipped {
                m = $0; sub(/.*<skipped message="/, "", m); sub(/".*/, "", m); skipped[name] = unescape(m)
                next
            }
            FILENAME == junit { next }
            # The whole name, as the JUnit file gives it: the name of a
            # parameterised case ends in "  # GetParam() = ...", left off in the report.
            function shown(name) { sub(/  # GetParam\(\) = .*/, "", name); return name }
            /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); in_output = 0; in_skip = 0; last[test] = ""; said[test] = ""; next }
            /^Output:$/ { in_output = 1; getline; next }
            /^<end of output>$/ { in_output = 0; next }
            in_output {
                if (in_skip) {
                    if ($0 ~ /^\[  SKIPPED \] [^ ]+ \(/) {
                        if (cases[test] == "") with_cases[++nc] = test
                        cases[test] = cases[test] "\n" $4 "\t" clean(reason)
                        in_skip = 0
                    } else {
                        reason = reason " " clean($0)
                    }
                    next
                }
                if ($0 ~ /: Skipped$/) { in_skip = 1; reason = ""; next }
                if ($0 ~ /[Ss][Kk][Ii][Pp]/ && $0 !~ /^\[  SKIPPED \]/) said[test] = said[test] (said[test] == "" ? "" : " ") clean($0)
                if (clean($0) != "") last[test] = clean($0)
                next
            }
            END {
                # Skipped as a whole: the reason it printed, else its last line.
                for (i = 1; i <= n; ++i) {
                    t = order[i]
                    if (cases[t] != "") {
                        split(substr(cases[t], 2), parts, "\t")
                        why = parts[2]
                    } else if (said[t] != "") {
                        why = said[t]
                    } else if (last[t] != "") {
                        why = last[t] " (" skipped[t] ")"
                    } else {
                        why = "no reason printed (" skipped[t] ")"
                    }
                    printf "  %s: %s: %s\n", preset, shown(t), why
                    done_whole[t] = 1
                }
                # Cases that skipped inside a test that ran.
                for (k = 1; k <= nc; ++k) {
                    t = with_cases[k]
                    if (t in done_whole) continue
                    m = split(substr(cases[t], 2), entries, "\n")
                    for (j = 1; j <= m; ++j) {
                        split(entries[j], parts, "\t")
                        printf "  %s: %s (%s): %s\n", preset, shown(t), parts[1], (parts[2] == "" ? "no reason printed" : parts[2])
                    }
                }
            }' "$junit" "$log")
        if [ -n "$lines" ]; then
            printf '%s\n' "$lines"
            total=$((total + $(printf '%s\n' "$lines" | wc -l)))
        fi
    done
    [ "$total" -gt 0 ] || echo "  none"
}

echo "Kernel paths tested, on $cpu (family $family; AVX2 and FMA: $(has avx2 fma), AVX-512F, DQ and VL: $(has avx512f avx512dq avx512vl)):"
echo "  scalar:   $(summary_of scalar)"
echo "  AVX2:     $(summary_of avx2)"
echo "  AVX-512:  $(summary_of avx512)"
echo "  AVX-512 emulated against native, bit for bit: $(summary_of compare)"
# The AArch64 paths, which only the arm64 presets build and run (under
# qemu-aarch64); other builds report their NEON tests skipped.
echo "  NEON:     $(summary_of neon)"
report_sanitized_paths
report_skipped_tests "$@"
