#!/bin/sh
# The long fuzzing run: every fuzz target of the fuzz preset (libFuzzer, with
# AddressSanitizer and UndefinedBehaviorSanitizer) for RUNS executions in all,
# started from the committed seeds, spread over JOBS processes that run at
# once. Not part of `make test`; run it with `make fuzz-long`.
#
#   tools/run-long-fuzz.sh [RUNS [JOBS]]      defaults: 100000000 and 4
#
# Each target runs JOBS jobs of RUNS / JOBS executions (-jobs, -workers), all
# adding to one corpus of their own under build/fuzz/long/<target>/corpus,
# emptied first so that the run starts from the committed seeds alone (which
# are only read), with their logs beside it. Inputs that
# break a promise are kept as build/fuzz/long/artifacts/<target>-*; the run
# fails if any job failed. Prefix it with taskset to keep it to some cores.
set -eu

runs=${1:-100000000}
jobs=${2:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
out=$build/long

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

per_job=$(( (runs + jobs - 1) / jobs ))
mkdir -p "$out/artifacts"
status=0
for fuzzer in "$build"/tests/fuzz/*_fuzz; do
    target=$(basename "$fuzzer" _fuzz)
    rm -rf "$out/$target"
    mkdir -p "$out/$target/corpus"
    echo "$target: $jobs jobs of $per_job executions, from tests/fuzz/corpus/$target"
    started=$(date +%s)
    # libFuzzer writes each job's log to fuzz-<job>.log in the folder it runs in.
    # No input runs for a second alone; 60 s keeps a job starved on a busy
    # machine from counting as a hang (10 s did, four times).
    if ! (cd "$out/$target" && "$fuzzer" -max_len=4096 -timeout=60 -rss_limit_mb=2048 \
            -artifact_prefix="$out/artifacts/$target-" -print_final_stats=1 \
            -runs="$per_job" -jobs="$jobs" -workers="$jobs" \
            corpus "$root/tests/fuzz/corpus/$target"); then
        echo "$target: a job failed; see $out/$target/fuzz-*.log and $out/artifacts" >&2
        status=1
    fi
    done_runs=$(cat "$out/$target"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
                awk '{ total += $1 } END { print total + 0 }')
    echo "$target: $done_runs executions in $(( $(date +%s) - started )) s"
done
exit $status
