#!/bin/sh
# stackwarp_frames on a Slurm cluster: one task of a job array per frame file.
#
#   sh stackwarp_frames_slurm.sh [OPTION...] PLUGINS FRAMES SMOOTHED [SBATCH_OPTION...]
#
# Submits, from a machine that submits to the cluster, one array task for
# every file FRAMES/*.mat that has no result in SMOOTHED yet (so a second run
# submits only what the first left undone): each task starts octave-cli (or
# MATLAB), adds PLUGINS (the folder of bilistack and driftmap) and this
# script's folder (stackwarp_frames.m) to its path, and smooths its one file
# with stackwarp_frames into SMOOTHED under the same name. A task writes its
# result under a hidden temporary name in SMOOTHED and renames it into place
# once it is whole, so a task that dies leaves no partial result, and a task
# whose result exists does nothing. The tasks are requeued when their node
# fails. Every folder must be one that every node sees at the same path.
#
# Options:
#   --throttle K   at most K tasks run at once (the array's %K; default 32,
#                  and never more than there are files)
#   --steps N      stackwarp_frames' steps (default 8)
#   --sigma S      stackwarp_frames' sigma (default -0.01)
#   --matlab       run `matlab -batch` instead of octave-cli (PLUGINS: the
#                  folder of the .mexa64 files); not tested with MATLAB
#   --pending      submit nothing: print the files of FRAMES that have no
#                  result in SMOOTHED, and exit 1 if there are any
# SBATCH_OPTION... go to sbatch as they are (--partition=, --time=, ...).
#
# Each task logs to SMOOTHED/logs/JOB_TASK.log (appended to when it is
# requeued); the list of the files that a job's tasks take, one a line, is
# SMOOTHED/logs/todo-*.txt beside them. File names must not hold newlines.
set -eu

me=stackwarp_frames_slurm

# octave_text TEXT: TEXT as a quoted string of Octave and MATLAB.
octave_text() {
    printf "'%s'" "$(printf '%s' "$1" | sed "s/'/''/g")"
}

# ---- One array task (how sbatch runs this script) -------------------------
if [ "${1:-}" = --task ]; then
    list=$2 smoothed=$3 host=$4 steps=$5 sigma=$6 examples=$7 plugins=$8
    task=${SLURM_ARRAY_TASK_ID:?$me: --task runs as a task of a Slurm job array}
    frame=$(sed -n "${task}p" "$list")
    [ -n "$frame" ] || { echo "$me: no file $task in $list" >&2; exit 1; }
    name=${frame##*/}
    result=$smoothed/$name
    run=${SLURM_RESTART_COUNT:-0}
    echo "$name: task ${SLURM_ARRAY_JOB_ID}_$task, run $((run + 1)), on ${SLURMD_NODENAME:-$(hostname)}"
    # The temporary result: in the folder of the result, so that the rename
    # is one step, and of this run alone, as a run cut off from the cluster
    # may still be writing its own. A rerun (requeued) removes what the runs
    # before it left.
    partial=$smoothed/.partial-${SLURM_ARRAY_JOB_ID}_$task-$run-$name
    earlier=0
    while [ "$earlier" -lt "$run" ]; do
        rm -f "$smoothed/.partial-${SLURM_ARRAY_JOB_ID}_$task-$earlier-$name"
        earlier=$((earlier + 1))
    done
    if [ -e "$result" ]; then
        echo "$name: already done"
        exit 0
    fi
    trap 'rm -f "$partial"' EXIT
    trap 'exit 143' TERM
    call="addpath ($(octave_text "$plugins"), $(octave_text "$examples")); fprintf ('%s: smoothed in %.2f s\\n', $(octave_text "$name"), stackwarp_frames ($(octave_text "$frame"), $(octave_text "$partial"), $sigma, $steps))"
    case $host in
        # A task ended by Slurm (scancel, its time limit) would otherwise leave
        # Octave's octave-workspace in the folder that it was submitted from.
        octave) octave-cli --no-gui --norc --no-history --quiet --eval "sigterm_dumps_octave_core (false); sighup_dumps_octave_core (false); crash_dumps_octave_core (false); $call" ||
                    { echo "$name: failed" >&2; exit 1; } ;;
        matlab) matlab -batch "$call" || { echo "$name: failed" >&2; exit 1; } ;;
    esac
    mv -f "$partial" "$result"
    echo "$name: done"
    exit 0
fi

# ---- Submitting ------------------------------------------------------------
usage() {
    echo "usage: sh $me.sh [--throttle K] [--steps N] [--sigma S] [--matlab] [--pending] PLUGINS FRAMES SMOOTHED [SBATCH_OPTION...]" >&2
    exit 2
}
throttle=32 steps=[] sigma=[] host=octave pending=no
while [ $# -gt 0 ]; do
    case $1 in
        --throttle) [ $# -ge 2 ] || usage; throttle=$2; shift 2 ;;
        --steps) [ $# -ge 2 ] || usage; steps=$2; shift 2 ;;
        --sigma) [ $# -ge 2 ] || usage; sigma=$2; shift 2 ;;
        --matlab) host=matlab; shift ;;
        --pending) pending=yes; shift ;;
        --) shift; break ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 3 ] || usage
case $throttle in '' | *[!0-9]* | 0) echo "$me: --throttle takes a whole number above 0, not '$throttle'" >&2; exit 2 ;; esac
# The settings go into the tasks' Octave call as they are: numbers only.
for setting in "$steps" "$sigma"; do
    case $setting in '[]') ;; '' | *[!0-9.eE+-]*) echo "$me: '$setting' is not a number" >&2; exit 2 ;; esac
done
plugins=$(cd "$1" && pwd -P) || exit 2
frames=$(cd "$2" && pwd -P) || exit 2
[ "$pending" = yes ] || mkdir -p "$3/logs"
smoothed=$(cd "$3" 2>/dev/null && pwd -P) || smoothed=$3
examples=$(cd "$(dirname "$0")" && pwd -P)
shift 3

# without_result: the files of FRAMES that have no result, one a line.
total=0
for frame in "$frames"/*.mat; do
    [ -e "$frame" ] && total=$((total + 1))
done
if [ "$total" -eq 0 ]; then
    echo "$me: no files *.mat in $frames" >&2
    exit 1
fi
without_result() {
    for frame in "$frames"/*.mat; do
        [ -e "$frame" ] && [ ! -e "$smoothed/${frame##*/}" ] && printf '%s\n' "$frame"
    done
    return 0
}

if [ "$pending" = yes ]; then
    left=$(find "$smoothed" -maxdepth 1 -name '.partial-*' 2>/dev/null | wc -l)
    [ "$left" -eq 0 ] ||
        echo "$me: $left temporary files in $smoothed of tasks that died and were not run again (.partial-*): remove them once none of the jobs runs"
    count=$(without_result | wc -l)
    if [ "$count" -eq 0 ]; then
        echo "$me: all $total files of $frames have their result in $smoothed"
        exit 0
    fi
    echo "$me: $count of $total files of $frames have no result in $smoothed:"
    without_result | while IFS= read -r frame; do printf '  %s\n' "${frame##*/}"; done
    exit 1
fi

# The tasks read their files from a list that stays as it is while they
# run, whatever happens to the folder meanwhile.
list=$smoothed/logs/todo-$(date -u +%Y%m%dT%H%M%S)-$$.txt
without_result > "$list"
count=$(wc -l < "$list")
if [ "$count" -eq 0 ]; then
    rm -f "$list"
    echo "$me: nothing to do: all $total files of $frames have their result in $smoothed"
    exit 0
fi
[ "$throttle" -le "$count" ] || throttle=$count

# A job array holds at most MaxArraySize - 1 tasks: a longer list goes in
# parts, each part's job waiting for the one before it, so that the throttle
# holds for the whole list.
max_tasks=$(scontrol show config 2>/dev/null | sed -n 's/^MaxArraySize *= *\([0-9]*\).*/\1/p')
max_tasks=$(( ${max_tasks:-1001} - 1 ))
first=1 previous=
while [ "$first" -le "$count" ]; do
    last=$((first + max_tasks - 1))
    [ "$last" -le "$count" ] || last=$count
    if [ "$first" -eq 1 ] && [ "$last" -eq "$count" ]; then
        part=$list
    else
        part=${list%.txt}-$first.txt
        sed -n "${first},${last}p" "$list" > "$part"
    fi
    after=${previous:+--dependency=afterany:$previous}
    # shellcheck disable=SC2086 # $after: one word or none
    job=$(sbatch --parsable --job-name=stackwarp_frames --array="1-$((last - first + 1))%$throttle" \
                 --ntasks=1 --cpus-per-task=1 --requeue --open-mode=append \
                 --output="$smoothed/logs/%A_%a.log" $after "$@" \
                 "$0" --task "$part" "$smoothed" "$host" "$steps" "$sigma" "$examples" "$plugins")
    job=${job%%;*}
    echo "$me: job $job: files $first to $last of the $count of $frames without a result (of $total), at most $throttle at a time; logs in $smoothed/logs"
    previous=$job
    first=$((last + 1))
done
[ "$part" = "$list" ] || rm -f "$list"
