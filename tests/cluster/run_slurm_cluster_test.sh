#!/usr/bin/env bash
# The Slurm recipe (examples/stackwarp_frames_slurm.sh, and the command
# blocks of docs/parallel.md that show it) on a real Slurm cluster made for
# the run: a controller and three compute nodes, each in network, UTS and
# mount namespaces of its own, joined by veth pairs to a bridge in a network
# namespace of its own, with one munged whose socket every namespace reaches.
# Every address is inside those namespaces; every name carries this run's
# process id, so that two runs cannot meet.
#
# Over a folder of frame files, on the cluster:
#   - the throughput on 1, 2 and 3 nodes, every result the same bits as in
#     one Octave process; written as a record (SLURM_RECORD below);
#   - the doc's blocks: submit, watch, and mid-run one node lost (every
#     process of its namespace killed, the node set DOWN): its tasks are
#     requeued and finish on the other nodes; a truncated frame file ends its
#     task FAILED with Octave's reader's message in its log, while every other
#     result is the same bits as in one process, none missing, none partial;
#     the doc's collect block names that file alone; once it is mended, the
#     submit block run again does that file alone and leaves the rest as they
#     were;
#   - a job cancelled mid-run (scancel) leaves whole results only, no
#     temporary ones, and no octave-workspace where it was submitted from;
#   - with a job array smaller than the folder (MaxArraySize), the files go
#     in several jobs, each waiting for the one before, to the same results.
# Every process of the cluster is ended by its id, and the namespaces
# removed, however the run ends (traps; the whole run is under a timeout that
# leaves time for them).
#
# Usage: run_slurm_cluster_test.sh OCTAVE_CLI PLUGIN_DIR SOURCE_DIR WORK_DIR
# WORK_DIR receives the run's files (its logs stay there) and the record.
# Exits 77 (skipped) where network namespaces cannot be made (not root).
set -u

# ---- In a node's namespaces (a network namespace of the cluster and a UTS
# and mount namespace of its own) --------------------------------------------
if [ "${1:-}" = --node ]; then
    name=$2 conf=$3
    # slurmd 22.05 sets up its cgroup plug-in whatever the process tracking:
    # cgroup.conf names cgroup/v1 with no constraints (ip netns exec gives a
    # /sys whose /sys/fs/cgroup is empty, where detection fails), and the v1
    # controllers are mounted on a tmpfs of this mount namespace alone, as on
    # a real node.
    hostname "$name" && mount --make-rprivate / &&
        mount -t tmpfs -o mode=755 stackwarp-cgroup /sys/fs/cgroup || exit 1
    for controller in freezer cpuset memory devices pids; do
        mkdir -p "/sys/fs/cgroup/$controller" &&
            mount -t cgroup -o "$controller" "stackwarp-$controller" "/sys/fs/cgroup/$controller" || exit 1
    done
    exec slurmd -D -f "$conf" -N "$name"
fi
if [ "${1:-}" = --controller ]; then
    hostname ctl || exit 1
    exec slurmctld -D -f "$2"
fi

# ---- The whole run under a timeout whose TERM leaves the traps time -------
if [ "${1:-}" != --run ]; then
    [ $# -eq 4 ] || { echo "usage: $0 OCTAVE_CLI PLUGIN_DIR SOURCE_DIR WORK_DIR" >&2; exit 2; }
    exec timeout --kill-after=30 200 "$0" --run "$@"
fi
shift
prefix=stackwarp-slurm-$$
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: making the cluster's network namespaces (ip netns add) needs root"
    exit 77
fi
if ! ip netns add "$prefix-probe" 2>/dev/null; then
    echo "SKIPPED: cannot make network namespaces here (ip netns add failed)"
    exit 77
fi
probe_failed=
ip netns exec "$prefix-probe" unshare --uts --mount true 2>/dev/null ||
    probe_failed="cannot make UTS and mount namespaces here (unshare --uts --mount)"
[ -n "$probe_failed" ] || ip -n "$prefix-probe" link add probe-br type bridge 2>/dev/null ||
    probe_failed="cannot make a bridge in a network namespace here (ip link add type bridge)"
[ -n "$probe_failed" ] || ip -n "$prefix-probe" link add probe-a type veth peer name probe-b 2>/dev/null ||
    probe_failed="cannot make veth pairs in a network namespace here (ip link add type veth)"
ip netns delete "$prefix-probe"
if [ -n "$probe_failed" ]; then
    echo "SKIPPED: $probe_failed"
    exit 77
fi
octave=$(command -v "$1") || { echo "no Octave at $1"; exit 1; }
plugins=$(cd "$2" && pwd -P) && source_dir=$(cd "$3" && pwd -P) || exit 1
mkdir -p "$4" && work=$(cd "$4" && pwd -P) || exit 1
octave_flags=(--no-gui --norc --no-history --quiet)
here=$source_dir/tests/cluster
recipe=$source_dir/examples/stackwarp_frames_slurm.sh
doc=$source_dir/docs/parallel.md
frame_count=13
slots_per_node=2

roles=(br ctl n1 n2 n3)
nodes=(n1 n2 n3)
declare -A address=([ctl]=10.213.7.1 [n1]=10.213.7.11 [n2]=10.213.7.12 [n3]=10.213.7.13)

for tool in slurmctld slurmd sbatch squeue scontrol sinfo munged mungekey; do
    command -v "$tool" >/dev/null ||
        { echo "no $tool: install slurmctld, slurmd, slurm-client and munge (tools/install-dependencies.sh test)"; exit 1; }
done

bad=0
fail() { echo "FAILED: $*"; bad=$((bad + 1)); }
now() { date +%s.%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# ---- Tearing down: every process of the namespaces by its id --------------
frames_pid=
munge_dir=
end_processes_of() {  # end_processes_of NAMESPACE: TERM, then KILL after 3 s
    local signal=TERM pid
    for attempt in $(seq 60); do
        local pids
        pids=$(ip netns pids "$1" 2>/dev/null) || return 0
        [ -n "$pids" ] || return 0
        [ "$attempt" -le 30 ] || signal=KILL
        for pid in $pids; do kill -s "$signal" "$pid" 2>/dev/null; done
        sleep 0.1
    done
    echo "processes still in $1: $(ip netns pids "$1" | tr '\n' ' ')"
    return 1
}
# shellcheck disable=SC2317 # run by the traps
teardown() {
    local status=$? role
    trap - EXIT INT TERM HUP
    [ -n "$frames_pid" ] && kill "$frames_pid" 2>/dev/null
    for role in n3 n2 n1 ctl br; do
        if [ -e "/run/netns/$prefix-$role" ]; then
            end_processes_of "$prefix-$role" || status=1
            ip netns delete "$prefix-$role" || status=1
        fi
    done
    wait 2>/dev/null
    [ -n "$munge_dir" ] && rm -rf "$munge_dir"
    if ip netns list | grep -q "^$prefix-"; then
        echo "FAILED: namespaces left: $(ip netns list | grep "^$prefix-" | tr '\n' ' ')"
        status=1
    fi
    exit "$status"
}
trap teardown EXIT
trap 'echo "interrupted"; exit 130' INT
trap 'echo "ended by a signal (the run took too long?)"; exit 143' TERM
trap 'exit 129' HUP

# What a run ended by SIGKILL left: namespaces whose run is gone.
for stale in $(ip netns list | sed -n 's/^\(stackwarp-slurm-[0-9]*-[a-z0-9]*\).*/\1/p'); do
    owner=${stale#stackwarp-slurm-}
    owner=${owner%%-*}
    if ! grep -qs run_slurm_cluster_test "/proc/$owner/cmdline"; then
        echo "removing $stale, left by an earlier run"
        end_processes_of "$stale" && ip netns delete "$stale"
    fi
done
for stale in /tmp/stackwarp-munge-*; do
    owner=${stale#/tmp/stackwarp-munge-}
    owner=${owner%%.*}
    [ -d "$stale" ] && ! grep -qs run_slurm_cluster_test "/proc/$owner/cmdline" && rm -rf "$stale"
done

# ---- Files ------------------------------------------------------------------
rm -rf "$work/run"
run=$work/run
mkdir -p "$run"/{etc,log,run,state,spool} || exit 1
for node in "${nodes[@]}"; do mkdir -p "$run/spool/$node"; done
# munged checks that the socket's folder and every folder above it are
# reachable by all; a short path under /tmp is, and keeps the socket's name
# within its length limit.
munge_dir=$(mktemp -d "/tmp/stackwarp-munge-$$.XXXXXX") || exit 1
chmod 755 "$munge_dir" && mkdir -m 700 "$munge_dir/key" && mkdir -m 755 "$munge_dir/socket" || exit 1
mungekey --create --keyfile="$munge_dir/key/munge.key" || exit 1
conf=$run/etc/slurm.conf
export SLURM_CONF=$conf

# The steps of the doc's submit block: the reference is made with them.
blocks=$run/blocks
mkdir "$blocks"
awk -v out="$blocks" '
    /^```/ { if (inside) { inside = 0; if (ours) close (file); next }
             inside = 1; first = 1; ours = 0; next }
    inside && first { first = 0
                      if ($0 ~ /^# Not run by the tests:.*tests\/cluster/) { ours = 1; file = sprintf ("%s/%d.sh", out, ++n) } }
    inside && ours { print > file }' "$doc"
block_count=$(find "$blocks" -name '*.sh' | wc -l)
if [ "$block_count" -ne 3 ]; then
    echo "FAILED: docs/parallel.md has $block_count blocks for tests/cluster, not 3 (submit, watch, collect)"
    exit 1
fi
steps=$(sed -n 's/.*stackwarp_frames_slurm\.sh.*--steps \([0-9]*\).*/\1/p' "$blocks/1.sh")
steps=${steps:-8}

# The frames and their results in one process, made while the cluster starts
# (and, should the run be ended meanwhile, ended without a core dump of its
# workspace).
(cd "$run" && exec "$octave" "${octave_flags[@]}" --eval "sigterm_dumps_octave_core (false); crash_dumps_octave_core (false);
    addpath ('$plugins', '$source_dir/examples', '$here');
    write_cluster_frames ('$run', $frame_count, $steps)") > "$run/log/frames.log" 2>&1 &
frames_pid=$!

# ---- The cluster's network: a bridge in a namespace of its own ------------
ns() { local role=$1; shift; ip netns exec "$prefix-$role" "$@"; }
for role in "${roles[@]}"; do ip netns add "$prefix-$role" || exit 1; done
ip -n "$prefix-br" link add br0 type bridge && ip -n "$prefix-br" link set br0 up || exit 1
for role in ctl "${nodes[@]}"; do
    { ip -n "$prefix-br" link add "v-$role" type veth peer name eth0 netns "$prefix-$role" &&
          ip -n "$prefix-br" link set "v-$role" master br0 up &&
          ip -n "$prefix-$role" link set lo up &&
          ip -n "$prefix-$role" addr add "${address[$role]}/24" dev eth0 &&
          ip -n "$prefix-$role" link set eth0 up; } || exit 1
done

cat > "$conf" <<EOF
ClusterName=stackwarp
SlurmctldHost=ctl(${address[ctl]})
AuthType=auth/munge
AuthInfo=socket=$munge_dir/socket/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$run/state
SlurmdSpoolDir=$run/spool/%n
SlurmctldPidFile=$run/run/slurmctld.pid
SlurmdPidFile=$run/run/slurmd-%n.pid
SlurmctldLogFile=$run/log/slurmctld.log
SlurmdLogFile=$run/log/slurmd-%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
MailProg=/bin/true
SchedulerParameters=batch_sched_delay=0
MinJobAge=600
KillWait=5
EOF
for node in "${nodes[@]}"; do
    echo "NodeName=$node NodeAddr=${address[$node]} CPUs=$slots_per_node State=UNKNOWN" >> "$conf"
done
echo "PartitionName=frames Nodes=n[1-3] Default=YES MaxTime=INFINITE State=UP" >> "$conf"
cat > "$run/etc/cgroup.conf" <<EOF
CgroupPlugin=cgroup/v1
ConstrainCores=no
ConstrainRAMSpace=no
ConstrainSwapSpace=no
ConstrainDevices=no
EOF

# wait_for SECONDS WHAT COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
    local limit=$1 what=$2 start
    shift 2
    start=$(now)
    until "$@"; do
        if awk -v a="$start" -v b="$(now)" -v l="$limit" 'BEGIN { exit !(b - a > l) }'; then
            echo "timed out after $limit s waiting for $what"
            return 1
        fi
        sleep 0.05
    done
}

# ---- The daemons ------------------------------------------------------------
ns ctl munged -F --socket="$munge_dir/socket/munge.socket" --key-file="$munge_dir/key/munge.key" \
    --pid-file="$munge_dir/key/munged.pid" --seed-file="$munge_dir/key/munged.seed" \
    --log-file="$run/log/munged.log" > "$run/log/munged.out" 2>&1 &
wait_for 10 "munged's socket" test -S "$munge_dir/socket/munge.socket" || exit 1
ns ctl unshare --uts "$0" --controller "$conf" > "$run/log/slurmctld.out" 2>&1 &
start_node() {
    ns "$1" unshare --uts --mount "$0" --node "$1" "$conf" > "$run/log/slurmd-$1.out" 2>&1 &
}
for node in "${nodes[@]}"; do start_node "$node"; done
# shellcheck disable=SC2317 # run by wait_for
all_idle() {
    [ "$(ns ctl sinfo -h -N -o '%N %T' 2>/dev/null | sort -u | grep -c ' idle$')" -eq "${#nodes[@]}" ]
}
if ! wait_for 40 "three idle nodes" all_idle; then
    ns ctl sinfo -N 2>&1
    tail -n 5 "$run"/log/*.out "$run"/log/*.log
    exit 1
fi
echo "Slurm $(ns ctl sinfo -V | cut -d' ' -f2): a controller and nodes $(ns ctl sinfo -h -N -o '%N' | sort -u | tr '\n' ' ')idle, $slots_per_node CPUs each"

if ! wait "$frames_pid"; then
    frames_pid=
    cat "$run/log/frames.log"
    echo "FAILED: writing the frames and their results in one process"
    exit 1
fi
frames_pid=
names=()
for i in $(seq "$frame_count"); do names+=("$(printf 'frame%02d.mat' "$i")"); done
octave_names="{$(printf "'%s', " "${names[@]}" | sed 's/, $//')}"

# check_results DIR HOW [NAME...]: DIR holds the results of NAME... (all
# names by default), the same bits as in one process, and nothing else.
check_results() {
    local dir=$1 how=$2
    shift 2
    local list=$octave_names
    [ $# -eq 0 ] || list="{$(printf "'%s', " "$@" | sed 's/, $//')}"
    "$octave" "${octave_flags[@]}" --eval "addpath ('$source_dir/tests/octave', '$here');
        exit (check_results ('$run/reference', '$dir', $list, '$how') > 0)" || fail "$how"
}

# task_states JOB: each task's line: task id, state, node.
task_states() { ns ctl squeue -h -r -j "$1" -t all -o '%K %T %N' 2>/dev/null; }
# job_ended JOB: none of its tasks pending, running or on its way.
job_ended() {
    local states
    states=$(task_states "$1") || return 1
    [ -n "$states" ] && ! grep -qvE ' (COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY|PREEMPTED|BOOT_FAIL|DEADLINE)( |$)' <<< "$states"
}
results_in() { find "$1" -maxdepth 1 -name '*.mat' | wc -l; }

# ---- Throughput on 1, 2 and 3 nodes ----------------------------------------
# median: the median of the numbers on standard input, to 2 decimals.
median() {
    sort -n | awk '{ t[NR] = $1 } END { if (NR) printf "%.2f", NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}
# Three runs on each number of nodes, taken in turns.
declare -A rate elapsed task_seconds times work_times
for turn in 1 2 3; do
    for count in 1 2 3; do
        out=$run/scaling-$count-$turn
        excluded=$(printf '%s\n' "${nodes[@]:$count}" | paste -sd, -)
        start=$(now)
        submitted=$(ns ctl sh "$recipe" --steps "$steps" --throttle "$((count * slots_per_node))" \
                        "$plugins" "$run/frames" "$out" ${excluded:+--exclude="$excluded"}) ||
            { fail "submitting to $count nodes: $submitted"; continue; }
        job=$(sed -n 's/^stackwarp_frames_slurm: job \([0-9]*\):.*/\1/p' <<< "$submitted")
        # shellcheck disable=SC2317 # run by wait_for
        all_done() { [ "$(results_in "$out")" -eq "$frame_count" ]; }
        if wait_for 60 "the results on $count nodes" all_done; then
            seconds=$(seconds_since "$start")
            times[$count]+=" $seconds"
            echo "$count node(s): $frame_count files in $seconds s"
        else
            fail "the run on $count nodes"
        fi
        wait_for 30 "job $job to end" job_ended "$job" || fail "job $job did not end"
        used=$(task_states "$job" | awk '{ print $3 }' | sort -u | paste -sd, -)
        [ -z "$excluded" ] || ! grep -qE "$(tr , '|' <<< "$excluded")" <<< "$used" ||
            fail "the run on $count nodes used $used"
        check_results "$out" "Slurm on $count nodes"
        # The times that the tasks' stackwarp_frames took.
        work_times[$count]+=" $(cat "$out"/logs/*.log | sed -n 's/.*: smoothed in \([0-9.]*\) s$/\1/p' | tr '\n' ' ')"
        rm -rf "$out"
    done
done
for count in 1 2 3; do
    [ -n "${times[$count]:-}" ] || continue
    elapsed[$count]=$(tr ' ' '\n' <<< "${times[$count]}" | grep . | median)
    rate[$count]=$(awk -v n="$frame_count" -v s="${elapsed[$count]}" 'BEGIN { printf "%.2f", n / s }')
    task_seconds[$count]=$(tr ' ' '\n' <<< "${work_times[$count]}" | grep . | median)
    echo "$count node(s): median $frame_count files in ${elapsed[$count]} s (of${times[$count]}), ${rate[$count]} files/s"
done

# ---- The doc's blocks, with a node lost mid-run and a truncated frame -----
# A clone's layout, as the blocks expect: examples/, build/release/oct and
# frames/, where frame13.mat is cut short.
clone=$run/clone
mkdir -p "$clone/frames" "$clone/build/release" || exit 1
ln -s "$source_dir/examples" "$clone/examples" && ln -s "$plugins" "$clone/build/release/oct" || exit 1
for name in "${names[@]}"; do ln "$run/frames/$name" "$clone/frames/$name" || exit 1; done
bad_name=${names[$((frame_count - 1))]}
rm "$clone/frames/$bad_name"
head -c "$(( $(stat -c %s "$run/frames/$bad_name") * 3 / 5 ))" "$run/frames/$bad_name" > "$clone/frames/$bad_name"
# What Octave's reader says of that file, in a process of its own.
reader_message=$(cd "$clone" && "$octave" "${octave_flags[@]}" --eval "
    try load ('frames/$bad_name'); disp ('loaded'); catch err; disp (err.message); end_try_catch" 2>&1 | tail -n 1)
if [ -z "$reader_message" ] || [ "$reader_message" = loaded ]; then
    fail "Octave loads the truncated $bad_name: '$reader_message'"
fi
block() { (cd "$clone" && ns ctl env PATH="$(dirname "$octave"):$PATH" sh "$blocks/$1.sh"); }

submitted=$(block 1 2>&1) || fail "the submit block: $submitted"
echo "$submitted"
job=$(sed -n 's/^stackwarp_frames_slurm: job \([0-9]*\):.*/\1/p' <<< "$submitted")
[ -n "$job" ] || { echo "FAILED: no job id from the submit block"; exit 1; }

watched=$(block 2 2>&1) || fail "the watch block: $watched"
grep -q "^ *${job}_" <<< "$watched" || fail "the watch block shows no task of job $job: $watched"

# Lose n3 mid-run: once a result is there and an Octave of a task runs on
# n3, stop every process of its namespace, so that none of its tasks ends
# meanwhile, and kill them, each by its id.
octave_on_n3() {
    local pid
    for pid in $(ip netns pids "$prefix-n3"); do
        grep -qs '^octave' "/proc/$pid/comm" && return 0
    done
    return 1
}
running_on_n3() { ns ctl squeue -h -r -j "$job" -t R -w n3 -o '%K' 2>/dev/null; }
lost='' deadline=$(( $(date +%s) + 60 ))
while [ "$(date +%s)" -le "$deadline" ] && ! job_ended "$job"; do
    if [ "$(results_in "$clone/smoothed")" -ge 1 ] && octave_on_n3; then
        for pid in $(ip netns pids "$prefix-n3") $(ip netns pids "$prefix-n3"); do kill -STOP "$pid" 2>/dev/null; done
        lost=$(running_on_n3 | sort -n | paste -sd' ' -)
        [ -n "$lost" ] && break
        for pid in $(ip netns pids "$prefix-n3"); do kill -CONT "$pid" 2>/dev/null; done
    fi
    sleep 0.02
done
if [ -z "$lost" ]; then
    echo "FAILED: the run ended before n3 could be lost mid-run"
    exit 1
fi
# The tasks of n3 whose result was not in place yet.
unfinished=
for task in $lost; do
    name=$(head -n 1 "$clone/smoothed/logs/${job}_$task.log" | cut -d: -f1)
    [ -e "$clone/smoothed/$name" ] || unfinished+=" $task"
done
[ -n "$unfinished" ] || fail "no task of n3 was lost before its result (tasks $lost)"
done_before=$(results_in "$clone/smoothed")
for pid in $(ip netns pids "$prefix-n3"); do kill -KILL "$pid"; done
# shellcheck disable=SC2317 # run by wait_for
n3_empty() { [ -z "$(ip netns pids "$prefix-n3")" ]; }
if ! wait_for 10 "n3's processes to end" n3_empty; then
    for pid in $(ip netns pids "$prefix-n3"); do ps -o pid=,ppid=,stat=,args= -p "$pid"; done
    exit 1
fi
ns ctl scontrol update NodeName=n3 State=DOWN Reason="lost by the test" || fail "setting n3 DOWN"
echo "n3 lost with tasks $lost of job $job running (unfinished:$unfinished), $done_before of $frame_count results written"
# Requeued, they wait for their begin time (about 2 minutes): start them now.
for task in $lost; do
    # shellcheck disable=SC2317 # run by wait_for
    requeued() { ns ctl squeue -h -j "${job}_$1" -t PD -o '%r' 2>/dev/null | grep -q BeginTime; }
    wait_for 20 "task $task to be requeued" requeued "$task" || { fail "task $task was not requeued"; continue; }
    ns ctl scontrol update JobId="${job}_$task" StartTime=now || fail "starting task $task again"
done
# A task that Slurm was starting on n3 as it stopped, on a loaded machine, is
# requeued too, though it was not yet running there: every task held for its
# begin time is started, until the job ends.
# shellcheck disable=SC2317 # run by wait_for
job_ended_starting_requeued() {
    local task
    for task in $(ns ctl squeue -h -r -j "$job" -t PD -o '%K %r' 2>/dev/null | awk '$2 == "BeginTime" { print $1 }'); do
        ns ctl scontrol update JobId="${job}_$task" StartTime=now >/dev/null 2>&1
    done
    job_ended "$job"
}
wait_for 60 "job $job to end" job_ended_starting_requeued || fail "job $job did not end"

states=$(task_states "$job")
list=$(find "$clone/smoothed/logs" -name 'todo-*.txt')
bad_task=$(grep -n "/$bad_name\$" "$list" | cut -d: -f1)
while read -r task state node; do
    log=$clone/smoothed/logs/${job}_$task.log
    if [ "$task" = "$bad_task" ]; then
        [ "$state" = FAILED ] || fail "the task of the truncated $bad_name ended $state, not FAILED"
        grep -qF -- "$reader_message" "$log" || fail "the log of $bad_name lacks the reader's message '$reader_message'"
        grep -q "^$bad_name: failed" "$log" || fail "the log of $bad_name does not say that it failed"
    elif [ "$state" != COMPLETED ]; then
        fail "task $task ended $state"
    fi
    if [[ " $lost " == *" $task "* ]]; then
        [ "$node" != n3 ] || fail "task $task, lost with n3, ended on n3"
        grep -q "run 2, on $node\$" "$log" || fail "the log of task $task, lost with n3, shows no second run on $node"
        if [[ " $unfinished " == *" $task "* ]]; then
            sed -n '/run 2, on /,$p' "$log" | grep -q ': smoothed in ' || fail "task $task, lost unfinished, was not smoothed in its second run"
        fi
    fi
done <<< "$states"
[ "$(wc -l <<< "$states")" -eq "$frame_count" ] || fail "job $job has $(wc -l <<< "$states") tasks, not $frame_count"
check_results "$clone/smoothed" "Slurm with n3 lost mid-run" "${names[@]:0:$((frame_count - 1))}"
partial=$(find "$clone/smoothed" -maxdepth 1 -name '.partial-*')
[ -z "$partial" ] || fail "temporary files left: $partial"

collected=$(block 3 2>&1)
echo "$collected"
pending=$(grep -F ".mat" <<< "$collected" | grep -v "\.log" | sed 's/^ *//')
[ "$pending" = "$bad_name" ] || fail "the collect block lists '$pending' as without a result, not $bad_name alone"
failed_logs=$(grep -F ".log" <<< "$collected" | sed 's|.*/||')
[ "$failed_logs" = "${job}_$bad_task.log" ] || fail "the collect block finds errors in '$failed_logs', not ${job}_$bad_task.log alone"

# Mended, the file is the only one that a second submission does.
rm "$clone/frames/$bad_name" && ln "$run/frames/$bad_name" "$clone/frames/$bad_name" || exit 1
before=$(cd "$clone/smoothed" && stat -c '%n %i %Y' -- *.mat)
submitted=$(block 1 2>&1) || fail "the submit block, again: $submitted"
echo "$submitted"
again=$(sed -n 's/^stackwarp_frames_slurm: job \([0-9]*\):.*/\1/p' <<< "$submitted")
grep -q "files 1 to 1 of the 1 " <<< "$submitted" || fail "the second submission is not of one file"
if [ -n "$again" ]; then
    wait_for 30 "job $again to end" job_ended "$again" || fail "job $again did not end"
    [ "$(task_states "$again" | awk '{ print $2 }')" = COMPLETED ] || fail "job $again: $(task_states "$again")"
fi
after=$(cd "$clone/smoothed" && stat -c '%n %i %Y' -- *.mat | grep -v "^$bad_name ")
[ "$after" = "$before" ] || fail "the second submission touched results that were there"
check_results "$clone/smoothed" "Slurm, with the mended file submitted again"

# Cancelled mid-run, while Octave runs, the tasks leave neither a result
# nor a temporary one, nor Octave's workspace where they were submitted from.
# shellcheck disable=SC2317 # run by wait_for
cancel_now() {
    local node pid
    [ "$(results_in "$clone/cancelled")" -ge 1 ] || return 1
    for node in "${nodes[@]}"; do
        for pid in $(ip netns pids "$prefix-$node"); do
            grep -qs '^octave' "/proc/$pid/comm" && return 0
        done
    done
    return 1
}
# A task takes about a second, so the cancel can fall between two tasks
# on a loaded machine: such a try proves nothing and is made again, up to
# three times.
for attempt in 1 2 3; do
    rm -rf "$clone/cancelled"
    submitted=$(cd "$clone" && ns ctl sh examples/stackwarp_frames_slurm.sh --steps "$steps" build/release/oct frames cancelled \
                    --exclude=n3 2>&1) || { fail "submitting the job to cancel: $submitted"; break; }
    cancelled=$(sed -n 's/^stackwarp_frames_slurm: job \([0-9]*\):.*/\1/p' <<< "$submitted")
    if [ -z "$cancelled" ] || ! wait_for 30 "a result and an Octave of job $cancelled" cancel_now; then
        fail "the job to cancel ended before it could be cancelled mid-run"
        break
    fi
    ns ctl scancel "$cancelled" || fail "scancel $cancelled"
    wait_for 30 "job $cancelled to end" job_ended "$cancelled" || { fail "job $cancelled did not end"; break; }
    done_files=$(results_in "$clone/cancelled")
    cancelled_logs=$(grep -L ': done$' "$clone"/cancelled/logs/*.log | wc -l)
    if [ "$done_files" -ge "$frame_count" ] || [ "$cancelled_logs" -eq 0 ]; then
        echo "try $attempt: job $cancelled was not cancelled mid-run ($done_files results, $cancelled_logs logs without 'done')"
        [ "$attempt" -lt 3 ] && continue
        fail "job $cancelled was not cancelled mid-run in 3 tries: $done_files results, $cancelled_logs logs without 'done'"
    fi
    partial=$(find "$clone/cancelled" -maxdepth 1 -name '.partial-*')
    [ -z "$partial" ] || fail "temporary files left by the cancelled tasks: $partial"
    [ ! -e "$clone/octave-workspace" ] || fail "a cancelled task left octave-workspace where it was submitted from"
    mapfile -t done_names < <(cd "$clone/cancelled" && ls -- *.mat)
    check_results "$clone/cancelled" "Slurm, the tasks done before the job was cancelled" "${done_names[@]}"
    echo "job $cancelled cancelled with $done_files of $frame_count results in place"
    break
done

# ---- A folder longer than a job array may be ------------------------------
# With MaxArraySize=5 a job array has at most 4 tasks: the 13 files go in 4
# jobs, each waiting for the one before, and their results are the same.
echo "MaxArraySize=5" >> "$conf"
ns ctl scontrol reconfigure || fail "scontrol reconfigure"
# shellcheck disable=SC2317 # run by wait_for
reconfigured() { ns ctl scontrol show config | grep -qE '^MaxArraySize += 5$'; }
wait_for 20 "MaxArraySize to be 5" reconfigured || fail "MaxArraySize is not 5 after scontrol reconfigure"
submitted=$(ns ctl sh "$recipe" --steps "$steps" "$plugins" "$run/frames" "$run/parts" 2>&1) ||
    fail "submitting in parts: $submitted"
echo "$submitted"
parts=$(sed -n 's/^stackwarp_frames_slurm: job \([0-9]*\): files \([0-9]*\) to \([0-9]*\) .*/\1 \2-\3/p' <<< "$submitted")
[ "$(cut -d' ' -f2 <<< "$parts" | paste -sd' ' -)" = "1-4 5-8 9-12 13-13" ] ||
    fail "the 13 files went in the parts '$(cut -d' ' -f2 <<< "$parts" | paste -sd' ' -)', not 1-4 5-8 9-12 13-13"
previous=
while read -r part_job _; do
    [ -n "$part_job" ] || continue
    if [ -n "$previous" ]; then
        # Asked at once, while the first part runs: every later one waits.
        ns ctl scontrol show job "$part_job" | grep -q "Dependency=afterany:${previous}[_(]" ||
            fail "job $part_job does not wait for job $previous: $(ns ctl scontrol show job "$part_job" | grep -o 'Dependency=[^ ]*' | head -n 1)"
    fi
    previous=$part_job
done <<< "$parts"
# shellcheck disable=SC2317 # run by wait_for
all_parts_done() { [ "$(results_in "$run/parts")" -eq "$frame_count" ]; }
wait_for 60 "the results in parts" all_parts_done || fail "the results in parts"
while read -r part_job _; do
    wait_for 30 "job $part_job to end" job_ended "$part_job" || fail "job $part_job did not end"
done <<< "$parts"
check_results "$run/parts" "Slurm, in arrays of at most 4 tasks"
# The configuration that stays in WORK_DIR is the cluster's as made.
sed -i '/^MaxArraySize=5$/d' "$conf"

# ---- The record of the throughput ------------------------------------------
if [ -n "${rate[1]:-}" ] && [ -n "${rate[2]:-}" ] && [ -n "${rate[3]:-}" ]; then
    model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    cpu_model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    slug=$(tr '[:upper:]' '[:lower:]' <<< "$model" | sed 's/(r)//g; s/(tm)//g; s/ cpu @.*//; s/@.*//; s/[^a-z0-9]\{1,\}/-/g; s/^-//; s/-$//')
    record=$work/$(date -u +%Y-%m-%d)-$slug-f${family}m${cpu_model}-slurm-scaling.md
    size=$("$octave" "${octave_flags[@]}" --eval "sizes = zeros ($frame_count, 2);
        for i = 1:$frame_count, s = load (sprintf ('$run/frames/frame%02d.mat', i)); sizes(i, :) = size (s.frame)(1:2); end
        printf ('%d to %d x %d to %d x 3', min (sizes(:, 1)), max (sizes(:, 1)), min (sizes(:, 2)), max (sizes(:, 2)))")
    rounds=$(( (frame_count + slots_per_node - 1) / slots_per_node ))
    {
        echo "# Slurm job array throughput on 1, 2 and 3 nodes"
        echo
        echo "Written by tests/cluster/run_slurm_cluster_test.sh (ctest: cluster.slurm) on $(date -u '+%Y-%m-%d at %H:%M UTC'),"
        echo "on an $model (cpu family $family, model $cpu_model; \`grep -c avx512f /proc/cpuinfo\` = $(grep -c avx512f /proc/cpuinfo)),"
        echo "$(grep -c '^processor' /proc/cpuinfo) logical CPUs (the run was allowed $(nproc) of them), $(sed -n 's/^PRETTY_NAME="\(.*\)"$/\1/p' /etc/os-release), Slurm $(ns ctl sinfo -V | cut -d' ' -f2),"
        echo "$("$octave" --version | head -n 1). Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (other tests may run beside this one)."
        echo
        echo "The cluster is the test's own, on that one machine: a controller and three nodes, each in network, UTS and"
        echo "mount namespaces of its own, with $slots_per_node CPUs configured each (tasks at once: $slots_per_node per node)."
        echo "The work: examples/stackwarp_frames_slurm.sh over $frame_count frame files of $size doubles,"
        echo "$steps steps of stackwarp_frames each, one array task per file, the throttle at the number of CPUs used."
        echo "Seconds from submission to the last result in place: the median of 3 runs on each number of nodes,"
        echo "taken in turns; every result the same bits as in one Octave process."
        echo
        echo "The controller runs with SchedulerParameters=batch_sched_delay=0 (Slurm's default is 3 s): a CPU whose"
        echo "task has ended gets the next one at the controller's next pass. On 1 node the $frame_count files took"
        echo "$rounds rounds of $slots_per_node tasks, $(awk -v s="${elapsed[1]}" -v r="$rounds" 'BEGIN { printf "%.2f", s / r }') s a round, against ${task_seconds[1]} s (median) in stackwarp_frames per task."
        echo
        echo "Each run's seconds: 1 node:${times[1]}; 2 nodes:${times[2]}; 3 nodes:${times[3]}."
        echo
        echo "| nodes | tasks at once | rounds of tasks | seconds | files/s | speed-up | median s in stackwarp_frames per task |"
        echo "|---|---|---|---|---|---|---|"
        for count in 1 2 3; do
            echo "| $count | $((count * slots_per_node)) | $(( (frame_count + count * slots_per_node - 1) / (count * slots_per_node) )) | ${elapsed[$count]} | ${rate[$count]} | $(awk -v a="${rate[$count]}" -v b="${rate[1]}" 'BEGIN { printf "%.2f", a / b }') | ${task_seconds[$count]} |"
        done
    } > "$record"
    echo "The throughput's record: $record"
fi

if [ "$bad" -eq 0 ]; then
    echo "The Slurm recipe: every result the same bits as in one process, with a node lost mid-run and a truncated frame"
    rm -rf "$run/frames" "$run/reference" "$run/parts"/*.mat "$clone/frames" "$clone/smoothed"/*.mat "$clone/cancelled"/*.mat
fi
exit $((bad > 0))
