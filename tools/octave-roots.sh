#!/usr/bin/env bash
# The Octave suites on the Octave releases that Debian ships, each in a Debian
# root of its own: on x86-64, Debian 13 "trixie" (Octave 9) and Debian
# unstable "sid" (Octave 11), beside the host's own Octave; on arm64, under
# qemu's user-mode emulation, Debian 12 "bookworm" (Octave 7), 13 and
# unstable.
#
#   tools/octave-roots.sh make [ROOT...]     makes each root that is missing, or
#                                            whose named packages the registry
#                                            holds in other versions
#   tools/octave-roots.sh remake [ROOT...]   makes them anew whatever their state
#   tools/octave-roots.sh test [ROOT...]     make, then in each root builds both
#                                            routes from this clone with the root's
#                                            own compiler and Octave and runs every
#                                            Octave suite (ctest -L octave), and
#                                            beside them the README's make; one
#                                            line of counts per Octave release
#   tools/octave-roots.sh start [ROOT...]    test, in the background, its output
#                                            kept in build/octave-roots.log; it is
#                                            stopped if STACKWARP_ROOTS_OWNER, a
#                                            process, ends first
#   tools/octave-roots.sh wait               waits for that run, prints its output
#                                            and exits with its status
#   tools/octave-roots.sh shell ROOT         a shell in the root, with this clone
#
# A ROOT is a Debian suite of the host's architecture (trixie) or SUITE-arm64
# (trixie-arm64). A root is made with `debootstrap --variant=minbase` (for
# arm64 `--foreign`, its second stage under qemu-aarch64-static) in a folder
# beside its final one and renamed into place once complete, so an
# interrupted run never leaves one that looks made; a lock per root keeps a
# run from remaking a root that another run is testing in (checking whether
# it is up to date does not wait for them). Everything that
# runs in a root runs in mount and process namespaces of its own (proc, a /dev
# of a few device nodes, a scratch /tmp, this clone at its own path, and for
# arm64 binfmt_misc with the aarch64 handler): no mount outlives the run, no
# process either, and removing a root cannot reach the host's /dev. Once made,
# a root is only ever entered through an overlay whose upper layer is a tmpfs
# of that run, so no run writes into it (apt's lists of the refresh check,
# /etc/resolv.conf, the clone's mount point). Each root's compilations are
# kept beside it, in NAME.ccache, bound into every run.
#
# Settings: STACKWARP_ROOTS (default /var/cache/stackwarp/roots), STACKWARP_MIRROR
# (default http://deb.debian.org/debian), STACKWARP_ROOT_SUITES (default
# "trixie sid bookworm-arm64 trixie-arm64 sid-arm64"), STACKWARP_ROOT_TESTS (a
# ctest -R pattern among the octave-labelled tests, default all of them),
# STACKWARP_ROOTS_REFRESH (no: a made root is used as it is, without asking
# the registry),
# STACKWARP_ROOTS_SUMMARY (where the lines of counts go, default
# build/octave-releases.txt), JOBS (default: every core, shared between the
# roots).
# Where roots cannot be made here (not root, no namespaces, no debootstrap;
# for arm64, no qemu-aarch64-static or binfmt_misc), each root is reported
# skipped. A root that is missing and cannot be made because the registry
# cannot be reached fails the run, unless STACKWARP_ROOTS_OPTIONAL=1, which
# reports it skipped with that reason.
set -u

roots=${STACKWARP_ROOTS:-/var/cache/stackwarp/roots}
mirror=${STACKWARP_MIRROR:-http://deb.debian.org/debian}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
self=$source_dir/tools/$(basename "$0")

# What the Octave suites need in a root: both routes' build (g++, cmake, make,
# Octave's headers and mkoctfile), the unit tests' libraries that the test
# build configures with (GoogleTest, MPFR), memcheck, the parallel package,
# ip for the cluster check's loopback, and ccache, which keeps the root's
# compilations between runs (beside the root, in NAME.ccache): under qemu a
# compiler takes minutes over what a native one does in seconds.
packages="octave octave-dev g++ cmake make libgtest-dev libmpfr-dev valgrind octave-parallel iproute2 ccache"
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# qemu's emulator for aarch64 programs, and the binfmt_misc entry that hands
# them to it: the ELF header of a 64-bit little-endian aarch64 executable or
# shared object. F opens the emulator when the entry is registered, so the
# roots need no copy of it; O has the kernel open the program and hand qemu
# the descriptor, so that a program started from a descriptor that closes on
# exec runs too (fexecve, by which the parallel package starts parcellfun's
# workers: qemu 7.2 has no execveat, and glibc falls back to /proc/self/fd).
qemu_aarch64=/usr/bin/qemu-aarch64-static
binfmt_name=stackwarp-aarch64
binfmt_entry=":$binfmt_name:M::\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$qemu_aarch64:OF"

# The aarch64 entry in the binfmt_misc mounted at DIR: registered unless an
# entry of that name is there already (the kernel keeps one list per user
# namespace, which every run's mount shares while one is mounted), and then
# checked.
register_aarch64() {  # DIR
    [ -e "$1/$binfmt_name" ] || printf '%s' "$binfmt_entry" 2>/dev/null >"$1/register" || true
    if ! grep -qx enabled "$1/$binfmt_name" 2>/dev/null || ! grep -qx "interpreter $qemu_aarch64" "$1/$binfmt_name" \
            || ! grep -q '^flags: .*O.*F\|^flags: .*F.*O' "$1/$binfmt_name"; then
        echo "cannot register $qemu_aarch64 with binfmt_misc" >&2
        return 1
    fi
}

if [ "${1:-}" = "--inside" ]; then
    # The first process of a root's namespaces: the mounts, then COMMAND in
    # the root with a clean environment. MODE is make (the root being made,
    # written to) or use (the root under an overlay on a tmpfs at SCRATCH).
    mode=$2 arch=$3 root=$4 clone=$5 scratch=$6 cache=$7
    shift 7
    set -e
    if [ "$mode" = use ]; then
        mount -t tmpfs -o mode=755 overlay-layers "$scratch"
        mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
        mount -t overlay -o "lowerdir=$root,upperdir=$scratch/upper,workdir=$scratch/work" root "$scratch/root"
        root=$scratch/root
    fi
    mount -t proc proc "$root/proc"
    if [ "$arch" = arm64 ]; then
        mount -t binfmt_misc binfmt_misc "$root/proc/sys/fs/binfmt_misc"
        register_aarch64 "$root/proc/sys/fs/binfmt_misc"
    fi
    mount -t tmpfs -o mode=755,nosuid,size=1m dev "$root/dev"
    for node in null zero full random urandom tty; do
        touch "$root/dev/$node"
        mount --bind "/dev/$node" "$root/dev/$node"
    done
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
    mkdir "$root/dev/shm"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"
    if [ -n "$clone" ]; then
        mkdir -p "$root$clone"
        mount --bind "$clone" "$root$clone"
    fi
    # The root's compiler cache, where the root has ccache: CMake's launcher,
    # and every compiler named in PATH (mkoctfile's) its wrapper. Paths below the
    # clone are hashed relative to it, and the working folder not at all, so
    # that another clone, or pkg's scratch folder, finds the same entries.
    compiler_cache=() root_path=$path
    if [ -n "$cache" ] && [ -d "$root/usr/lib/ccache" ]; then
        mkdir -p "$root/var/cache/stackwarp-ccache"
        mount --bind "$cache" "$root/var/cache/stackwarp-ccache"
        root_path=/usr/lib/ccache:$path
        compiler_cache=(CCACHE_DIR=/var/cache/stackwarp-ccache CCACHE_BASEDIR="$clone" CCACHE_NOHASHDIR=true
                        CCACHE_MAXSIZE=2G CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    # What runs in an arm64 root knows that it runs under qemu. Debian 13 and
    # later build every program with pointer authentication, whose standard
    # algorithm qemu computes slowly: with the implementation-defined one that
    # qemu offers in its place (same instructions, other signatures), Octave
    # starts two to three times as fast.
    emulator=()
    [ "$arch" = arm64 ] && emulator=(STACKWARP_UNDER_QEMU="$qemu_aarch64" QEMU_CPU="max,pauth-impdef=on")
    set +e
    exec chroot "$root" /usr/bin/env -i PATH="$root_path" HOME=/tmp LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        "${emulator[@]}" "${compiler_cache[@]}" "$@"
fi

# A root's architecture and Debian suite, from its name.
arch_of() { case $1 in *-arm64) echo arm64 ;; *) echo host ;; esac; }
suite_of() { echo "${1%-arm64}"; }

# in_root ROOT COMMAND...: COMMAND in the made root ROOT, through an overlay,
# with this clone mounted. making_in NAME FOLDER COMMAND...: COMMAND in
# FOLDER, the root of NAME being made, written to, without the clone.
in_root() {
    local root=$1 scratch cache status
    shift
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/stackwarp-root.XXXXXX") || return 1
    cache=$root.ccache
    mkdir -p "$cache" || return 1
    unshare --mount --propagation private --pid --fork --kill-child \
        bash "$self" --inside use "$(arch_of "$(basename "$root")")" "$root" "$source_dir" "$scratch" "$cache" "$@"
    status=$?
    rmdir "$scratch" 2>/dev/null
    return $status
}
making_in() {
    local name=$1 folder=$2
    shift 2
    unshare --mount --propagation private --pid --fork --kill-child \
        bash "$self" --inside make "$(arch_of "$name")" "$folder" "" "" "" "$@"
}

# The facts of a made root, in its own /etc (renamed into place with it).
stamp_of() { echo "$roots/$1/etc/stackwarp-root"; }
stamp_field() { sed -n "s/^$2=//p" "$(stamp_of "$1")" 2>/dev/null; }

# The name a system gives itself (ROOT; "" for the host).
pretty_name() { sed -n 's/^PRETTY_NAME="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$1/etc/os-release" 2>/dev/null; }

# Why roots cannot be made or used here, if they cannot.
unusable() {
    [ "$(id -u)" -eq 0 ] || { echo "making and entering Debian roots needs root (debootstrap, chroot, mounts)"; return; }
    command -v debootstrap >/dev/null 2>&1 || { echo "debootstrap is not installed (tools/install-dependencies.sh test)"; return; }
    unshare --mount --propagation private --pid --fork --kill-child true 2>/dev/null \
        || { echo "cannot make mount and process namespaces here (unshare --mount --pid)"; return; }
}

# Why the roots of architecture ARCH cannot be made or used here, if they cannot.
arch_unusable() {  # ARCH
    [ "$1" = arm64 ] || return 0
    [ "$(uname -m)" = x86_64 ] || { echo "the arm64 roots run under qemu on an x86-64 host, not on $(uname -m)"; return; }
    [ -x "$qemu_aarch64" ] || { echo "$qemu_aarch64 is not installed (qemu-user-static; tools/install-dependencies.sh test)"; return; }
    grep -qw binfmt_misc /proc/filesystems || { echo "this kernel has no binfmt_misc, which hands aarch64 programs to qemu"; return; }
}

# The refresh check, in one overlay: apt-get update (its lists go to the
# overlay's tmpfs and vanish with it), then the named packages whose version
# in the registry differs from the root's, one "NAME INSTALLED -> CANDIDATE"
# a line. Fails when the update fails; its output goes to UPDATE_LOG.
replaced_packages() {  # ROOT UPDATE_LOG
    # shellcheck disable=SC2016 # expanded in the root
    # shellcheck disable=SC2086 # a list of names
    in_root "$1" sh -c 'apt-get update -q --error-on=any >&2 && apt-cache policy "$@"' policy $packages 2>"$2" | awk '
        /^[^ ]/ { name = $1; sub(/:$/, "", name) }
        $1 == "Installed:" { installed = $2 }
        $1 == "Candidate:" && $2 != installed { printf "%s %s -> %s\n", name, installed, $2 }'
    return "${PIPESTATUS[0]}"
}

# Makes the root NAME in a folder beside its own and renames it into place; a
# root already there is replaced only once the new one is complete.
make_root() {  # NAME LOG
    local name=$1 log=$2 suite new
    suite=$(suite_of "$name")
    new=$(mktemp -d "$roots/.$name.new.XXXXXX") || return 1
    chmod 755 "$new"
    # debootstrap mounts proc and sys in the new root (and binds /dev in a
    # container): in namespaces of its own, none of them outlives it.
    if [ "$(arch_of "$name")" = arm64 ]; then
        # The first stage unpacks on the host; the second configures the
        # packages with the root's own programs, under qemu.
        echo "debootstrap --foreign --arch=arm64 --variant=minbase $suite $new $mirror" >>"$log"
        unshare --mount --propagation private --pid --fork --kill-child \
            debootstrap --foreign --arch=arm64 --variant=minbase "$suite" "$new" "$mirror" >>"$log" 2>&1 || return 1
        echo "debootstrap --second-stage, under qemu" >>"$log"
        making_in "$name" "$new" /debootstrap/debootstrap --second-stage >>"$log" 2>&1 || return 1
    else
        echo "debootstrap --variant=minbase $suite $new $mirror" >>"$log"
        unshare --mount --propagation private --pid --fork --kill-child \
            debootstrap --variant=minbase "$suite" "$new" "$mirror" >>"$log" 2>&1 || return 1
    fi
    # Unstable's Release file is often past its Valid-Until date; a minbase
    # root has no /etc/hosts, so no localhost.
    echo 'Acquire::Check-Valid-Until "false";' >"$new/etc/apt/apt.conf.d/99stackwarp-no-valid-until"
    printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$new/etc/hosts"
    # shellcheck disable=SC2086
    making_in "$name" "$new" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends $packages && apt-get clean" >>"$log" 2>&1 || return 1
    local version system
    version=$(making_in "$name" "$new" octave-cli --no-gui --norc --no-history --quiet --eval 'disp (OCTAVE_VERSION)' \
        2>>"$log") || return 1
    system=$(pretty_name "$new")
    printf 'suite=%s\narch=%s\nmade=%s\noctave=%s\nsystem=%s\n' "$suite" "$(arch_of "$name")" \
        "$(date -u +%Y-%m-%dT%H:%MZ)" "$version" "$system" >"$new/etc/stackwarp-root"
    if [ -e "$roots/$name" ]; then
        mv -T "$roots/$name" "$roots/.$name.old.$$" || return 1
    fi
    mv -T "$new" "$roots/$name" || return 1
    rm -rf --one-file-system "$roots/.$name.old.$$"
}

# Makes, refreshes or keeps the root NAME; prints one line of what it did
# and leaves its status in this run's folder: ready, skipped: REASON, or
# failed: REASON. The log of the root's making is kept beside it.
prepare_root() {  # NAME FORCE
    local name=$1 force=$2 log="$roots/$1.log" started replaced suite reason
    suite=$(suite_of "$name")
    started=$(date +%s)
    result() { echo "$1" >"$run_dir/$name.status"; }
    reason=$(arch_unusable "$(arch_of "$name")")
    if [ -n "$reason" ]; then
        echo "$name: skipped: $reason"
        result "skipped: $reason"
        return
    fi
    # The check runs beside other runs' tests (it writes only to its
    # overlay); making waits for them (below).
    exec 9>"$roots/.$name.lock"
    flock -s 9
    if [ "$force" = no ] && [ -e "$(stamp_of "$name")" ] && [ "${STACKWARP_ROOTS_REFRESH:-yes}" = no ]; then
        echo "$name: used as it is (made $(stamp_field "$name" made), Octave $(stamp_field "$name" octave); STACKWARP_ROOTS_REFRESH=no)"
        result ready
        return
    elif [ "$force" = no ] && [ -e "$(stamp_of "$name")" ]; then
        if ! replaced=$(replaced_packages "$roots/$name" "$run_dir/$name.update.log"); then
            echo "$name: apt-get update failed: the root made $(stamp_field "$name" made) is used as it is"
            grep -E '^(E|W): ' "$run_dir/$name.update.log" | head -n 3 | sed 's/^/    /'
            result ready
            return
        fi
        if [ -z "$replaced" ]; then
            echo "$name: up to date (made $(stamp_field "$name" made), Octave $(stamp_field "$name" octave))"
            result ready
            return
        fi
        echo "$name: the registry's packages differ from the root's ($(echo "$replaced" | paste -sd, - | sed 's/,/, /g')): making the root again"
    elif ! wget -q -T 30 -t 2 -O /dev/null "$mirror/dists/$suite/InRelease"; then
        reason="no root of $name, and the registry to make one from cannot be reached ($mirror/dists/$suite)"
        if [ "${STACKWARP_ROOTS_OPTIONAL:-0}" = 1 ]; then
            echo "$name: skipped: $reason (STACKWARP_ROOTS_OPTIONAL=1)"
            result "skipped: $reason (STACKWARP_ROOTS_OPTIONAL=1)"
        else
            echo "$name: $reason; STACKWARP_ROOTS_OPTIONAL=1 would skip it"
            result "failed: $reason"
        fi
        return
    else
        echo "$name: making the root in $roots/$name (log: $log)"
    fi
    flock -x 9
    # What an interrupted making left.
    rm -rf --one-file-system "$roots/.$name.new."* "$roots/.$name.old."*
    : >"$log"
    if make_root "$name" "$log"; then
        echo "$name: made in $(($(date +%s) - started)) s (Octave $(stamp_field "$name" octave))"
        result ready
        return
    fi
    echo "$name: making the root failed; the end of $log:"
    tail -n 20 "$log" | sed 's/^/    /'
    if [ -e "$(stamp_of "$name")" ]; then
        # The root in place is whole: the one it was to replace.
        echo "$name: the root made $(stamp_field "$name" made) is used as it is"
        result ready
    else
        result "failed: the root could not be made (see $log)"
    fi
}

prepare_roots() {  # FORCE NAME...: the roots in parallel
    local force=$1 name
    shift
    mkdir -p "$roots" || exit 1
    for name in "$@"; do
        prepare_root "$name" "$force" &
    done
    wait
}

status_of() { cat "$run_dir/$1.status" 2>/dev/null || echo "failed: no status"; }

# Counts of a ctest JUnit file's tests named octave.*: "P passed, F failed, S
# skipped". A test that did not run for another reason than its own skip
# (a failed fixture, a missing program), or that skipped itself without a
# line saying why ("SKIPPED: reason"), is a failure.
count_results() {  # JUNIT_FILE
    awk '
        /<testcase / {
            name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
            status = $0; sub(/.*status="/, "", status); sub(/".*/, "", status)
            ours = name ~ /^octave\./
            if (ours && status == "run") passed++
            if (ours && status == "fail") failed++
            pending = ours && status == "notrun"
            skip = 0; reason = 0
        }
        pending && /<skipped message="SKIP_/ { skip = 1 }
        pending && /SKIPPED: / { reason = 1 }
        pending && /<\/testcase>/ { if (skip && reason) skipped++; else failed++; pending = 0 }
        END { printf "%d passed, %d failed, %d skipped", passed, failed, skipped }' "$1"
}

# The tests of a ctest JUnit file that skipped themselves, each with the
# line of its output that says why.
skip_reasons() {  # JUNIT_FILE
    awk '
        /<testcase / { name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name); skipped = 0; reason = "" }
        /<skipped message="SKIP_/ { skipped = 1 }
        skipped && /SKIPPED: / { reason = $0; sub(/.*SKIPPED: /, "", reason) }
        skipped && /<\/testcase>/ {
            gsub(/&gt;/, ">", reason); gsub(/&lt;/, "<", reason); gsub(/&quot;/, "\"", reason); gsub(/&amp;/, "\\&", reason)
            printf "   %s: %s\n", name, reason == "" ? "(no reason given: counted as failed)" : reason
        }' "$1"
}

# The label of a root's line: its Octave release and system.
label_of() {  # NAME
    local arch=""
    [ "$(arch_of "$1")" = arm64 ] && arch=", arm64"
    echo "Octave $(stamp_field "$1" octave) ($(stamp_field "$1" system)$arch)"
}

# The build tree of the root NAME in this clone.
build_of() {  # NAME
    local tree
    tree="$source_dir/build/octave-$(stamp_field "$1" octave)"
    [ "$(arch_of "$1")" = arm64 ] && tree="$tree-arm64"
    echo "$tree"
}

# Builds both routes in the root NAME from this clone, into a tree of its own
# (made anew when the root was), and runs the Octave suites there with up to
# JOBS jobs, none started while the machine's load is over LOAD; writes the
# output to the tree's octave-suites.log, and the summary line to this run's
# folder.
test_in_root() {  # NAME JOBS LOAD
    local name=$1 jobs=$2 load_limit=$3 root="$roots/$1" build label log built=yes made=yes listed
    local -a ctest_select=(-L octave)
    [ -n "${STACKWARP_ROOT_TESTS:-}" ] && ctest_select+=(-R "$STACKWARP_ROOT_TESTS")
    exec 8>"$roots/.$name.lock"
    flock -s 8
    label=$(label_of "$name") build=$(build_of "$name")
    log="$build/octave-suites.log"
    if [ "$(cat "$build/.root-made" 2>/dev/null)" != "$(stamp_field "$name" made)" ]; then
        rm -rf --one-file-system "$build"
    fi
    mkdir -p "$build" && stamp_field "$name" made >"$build/.root-made"
    {
        echo "== $label: building both routes in $build"
        if ! in_root "$root" cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTACKWARP_OCTAVE=ON \
                -DSTACKWARP_TESTS=ON -DSTACKWARP_PLATFORM_TESTS=OFF >"$build/configure.log" 2>&1; then
            cat "$build/configure.log"
            echo "$label: configuring failed" >"$run_dir/$name.summary"
            return
        fi
        # Tests that none would run are a failure, told before any building.
        listed=$(in_root "$root" ctest --test-dir "$build" -N "${ctest_select[@]}" | sed -n 's/^Total Tests: //p')
        if [ "${listed:-0}" -eq 0 ]; then
            echo "-- no test is labelled octave${STACKWARP_ROOT_TESTS:+ and matches $STACKWARP_ROOT_TESTS}"
            echo "$label: no test to run (ctest ${ctest_select[*]})" >"$run_dir/$name.summary"
            return
        fi
        # The README's make, beside the build and the suites.
        readme_make "$name" "$jobs" >"$build/readme-make.log" 2>&1 &
        local readme_make_pid=$!
        # -k: what does build is tested, and what does not fails its tests.
        # Under qemu only what the Octave suites need is built: the unit
        # tests, which the suites do not run, would take minutes more.
        local -a targets=()
        [ "$(arch_of "$name")" = arm64 ] && targets=(--target octave_suites)
        if ! in_root "$root" cmake --build "$build" "${targets[@]}" -j "$jobs" -- -k -l "$load_limit" >"$build/build.log" 2>&1; then
            built=no
            echo "-- the build failed; its errors (all of it in $build/build.log):"
            grep -E -A3 ': (fatal )?error|undefined reference|\*\*\* \[' "$build/build.log" | head -n 60
        fi
        echo "== $label: the Octave suites"
        rm -f "$build/octave-suites.xml"
        in_root "$root" ctest --test-dir "$build" "${ctest_select[@]}" -j "$jobs" --test-load "$load_limit" --output-on-failure \
            --output-junit "$build/octave-suites.xml"
        if [ -e "$build/octave-suites.xml" ] && grep -q '<skipped message="SKIP_' "$build/octave-suites.xml"; then
            echo "-- skipped, and why:"
            skip_reasons "$build/octave-suites.xml"
        fi
        if wait "$readme_make_pid"; then
            echo "== $label: the README's make built both routes ($(tail -n 1 "$build/readme-make.log"))"
        else
            made=no
            echo "== $label: the README's make failed; the end of its output (all of it in $build/readme-make.log):"
            tail -n 30 "$build/readme-make.log"
        fi
    } >"$log" 2>&1
    local counts="no results"
    [ -e "$build/octave-suites.xml" ] && counts=$(count_results "$build/octave-suites.xml")
    case $counts in "0 passed, 0 failed, 0 skipped") counts="$counts (no test ran)" ;; esac
    [ "$built" = yes ] || counts="$counts (the build failed)"
    [ "$made" = yes ] || counts="$counts (the README's make failed)"
    echo "$label: $counts" >"$run_dir/$name.summary"
}

# The README's `make` in the root NAME, as a user of that Debian would run it
# in a clone, with JOBS jobs: its build/release is a tmpfs of the root's
# namespaces, so the clone's own is neither used nor touched. It passes when
# make does and both routes' files of each plug-in are where the README says.
readme_make() {  # NAME JOBS
    local name=$1 jobs=$2
    mkdir -p "$source_dir/build/release" || return 1
    # shellcheck disable=SC2016 # expanded in the root
    in_root "$roots/$name" sh -c 'mount -t tmpfs -o mode=755 readme-make "$1/build/release" && cd "$1" &&
        make JOBS="$2" || exit 1
        for file in oct/bilistack.oct oct/driftmap.oct mex/bilistack.mex mex/driftmap.mex; do
            [ -e "build/release/$file" ] || { echo "make left no build/release/$file"; exit 1; }
        done
        echo "build/release/oct and build/release/mex hold bilistack and driftmap"' readme-make "$source_dir" "$jobs"
}

# The host's own Octave, from the last release-tests run of `make test`.
host_line() {
    local results="$source_dir/build/release-tests/ctest-results.xml" version system
    version=$(octave-cli --no-gui --norc --no-history --quiet --eval 'disp (OCTAVE_VERSION)' 2>/dev/null)
    system=$(pretty_name "")
    if [ -e "$results" ]; then
        echo "Octave ${version:-?} ($system, the host, release-tests of $(date -u -r "$results" +%Y-%m-%dT%H:%MZ)): $(count_results "$results")"
    else
        echo "Octave ${version:-?} ($system, the host): no results yet (make test-release)"
    fi
}

command=${1:-test}
[ $# -gt 0 ] && shift
# shellcheck disable=SC2086 # a list of names
[ $# -gt 0 ] || set -- ${STACKWARP_ROOT_SUITES:-trixie sid bookworm-arm64 trixie-arm64 sid-arm64}

# The background run of `make test`, beside the other presets; its host's
# line is written once the run is waited for.
host_later="(the host's Octave: read when the run is waited for)"
background_log=$source_dir/build/octave-roots.log background_status=$source_dir/build/octave-roots.status
case "$command" in
    start)
        mkdir -p "$source_dir/build" && rm -f "$background_status" || exit 1
        run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/stackwarp-roots-run.XXXXXX") || exit 1
        owner=${STACKWARP_ROOTS_OWNER:-}
        (
            # The run in a process group of its own, so that it can be
            # stopped whole: when OWNER (make test) ends before it, as on a
            # failed preset, nothing of it goes on building and testing in
            # this clone beside the next run. The roots' namespaces ignore
            # any signal but SIGKILL, and so does unshare waiting for them.
            trap '' INT HUP
            TMPDIR=$run_tmp STACKWARP_ROOTS_HOST_LATER=1 setsid bash "$self" test "$@" >"$background_log" 2>&1 &
            run=$!
            while kill -0 "$run" 2>/dev/null; do
                if [ -n "$owner" ] && ! kill -0 "$owner" 2>/dev/null; then
                    kill -KILL -- "-$run" 2>/dev/null
                    echo "== Stopped: process $owner, which started this run, ended before it" >>"$background_log"
                    break
                fi
                sleep 2
            done
            wait "$run"
            status=$?
            rm -rf --one-file-system "$run_tmp"
            echo "$status" >"$background_status"
        ) </dev/null >/dev/null 2>&1 &
        echo "The Octave suites in the Debian roots run in the background, beside what follows (output: $background_log)"
        exit 0 ;;
    wait)
        [ -e "$background_log" ] || { echo "no run in the background: tools/octave-roots.sh start" >&2; exit 1; }
        until [ -s "$background_status" ]; do sleep 2; done
        # The run may have begun before release-tests: the host's line is
        # read now, when make test has run them.
        releases_file=${STACKWARP_ROOTS_SUMMARY:-$source_dir/build/octave-releases.txt}
        host=$(host_line)
        for file in "$background_log" "$releases_file"; do
            [ -e "$file" ] && HOST="    $host" awk '$0 == "    " host_later { $0 = ENVIRON["HOST"] } { print }' \
                host_later="$host_later" "$file" >"$file.new" && mv "$file.new" "$file"
        done
        echo "== The Octave suites in the Debian roots ($background_log):"
        cat "$background_log"
        exit "$(cat "$background_status")" ;;
esac

case "$command" in
    make | remake | test) ;;
    shell)
        [ -e "$(stamp_of "$1")" ] || { echo "no root of $1 in $roots: tools/octave-roots.sh make $1" >&2; exit 1; }
        in_root "$roots/$1" bash -c "cd '$source_dir' && exec bash -i"
        exit ;;
    *) echo "Usage: tools/octave-roots.sh make|remake|test|start [ROOT...] | wait | shell ROOT" >&2; exit 2 ;;
esac

# The lines of counts, kept for make test to repeat at its end, one group
# per architecture.
releases_file=${STACKWARP_ROOTS_SUMMARY:-$source_dir/build/octave-releases.txt}
mkdir -p "$(dirname "$releases_file")" && : >"$releases_file"
say_release() { echo "$1" | tee -a "$releases_file"; }
say_host_line() {
    if [ -n "${STACKWARP_ROOTS_HOST_LATER:-}" ]; then say_release "    $host_later"; else say_release "    $(host_line)"; fi
}
host_arch=$(uname -m | sed 's/_/-/')
arch_heading() {  # ARCH
    if [ "$1" = arm64 ]; then echo "  arm64, under qemu-aarch64-static:"; else echo "  $host_arch, natively:"; fi
}

reason=$(unusable)
if [ -n "$reason" ]; then
    if [ "$command" = test ]; then
        say_release "The Octave suites on each Octave release:"
        say_release "$(arch_heading host)"
        say_host_line
    fi
    heading=host
    for name in "$@"; do
        [ "$(arch_of "$name")" = "$heading" ] || { heading=$(arch_of "$name"); say_release "$(arch_heading "$heading")"; }
        say_release "    Debian $name's Octave: skipped: $reason"
    done
    exit 0
fi

# This run's statuses and summaries.
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/stackwarp-roots.XXXXXX") || exit 1
trap 'rm -rf "$run_dir"' EXIT

started=$(date +%s)
force=no
[ "$command" = remake ] && force=yes
prepare_roots "$force" "$@"
echo "The roots: $(($(date +%s) - started)) s"
if [ "$command" != test ]; then
    for name in "$@"; do case $(status_of "$name") in failed*) exit 1 ;; esac; done
    exit 0
fi

# The roots' builds and suites at once, each with its share of the jobs, and
# their output one after the other.
started=$(date +%s)
ready=()
for name in "$@"; do
    [ "$(status_of "$name")" = ready ] && ready+=("$name")
done
[ ${#ready[@]} -eq 0 ] || echo "Building and testing in ${ready[*]} (their output follows once all are done)"
# Every root may run as many jobs as there are cores, and the machine's load
# shares them out as roots and the presets beside them end: no job starts
# while the load is over twice the cores (make -l, ctest --test-load). A
# fixed share would leave cores idle once the native roots are done, while
# the emulated ones, several times their CPU time, go on.
load_limit=$((2 * jobs))
for name in "${ready[@]}"; do
    test_in_root "$name" "$jobs" "$load_limit" &
done
wait
for name in "${ready[@]}"; do
    cat "$(build_of "$name")/octave-suites.log"
done
[ ${#ready[@]} -eq 0 ] || echo "The roots' builds and suites: $(($(date +%s) - started)) s"

say_release "The Octave suites on each Octave release:"
failed=no
say_release "$(arch_heading host)"
say_host_line
heading=host
for name in "$@"; do
    [ "$(arch_of "$name")" = "$heading" ] || { heading=$(arch_of "$name"); say_release "$(arch_heading "$heading")"; }
    case $(status_of "$name") in
        ready)
            summary=$(cat "$run_dir/$name.summary" 2>/dev/null || echo "Debian $name's Octave: no results")
            say_release "    $summary"
            case $summary in
                *"build failed"* | *"make failed"* | *"no test ran"*) failed=yes ;;
                *": "[0-9]*" passed, 0 failed, "*) ;;
                *) failed=yes ;;
            esac ;;
        skipped*) say_release "    Debian $name's Octave: $(status_of "$name")" ;;
        *) say_release "    Debian $name's Octave: $(status_of "$name")"; failed=yes ;;
    esac
done
[ "$failed" = no ]
