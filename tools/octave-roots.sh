#!/usr/bin/env bash
# The Octave suites on the Octave releases that Debian's newer releases ship,
# each in a Debian root of its own: Debian 13 "trixie" (Octave 9) and Debian
# unstable "sid" (Octave 11), beside the host's own Octave.
#
#   tools/octave-roots.sh make [SUITE...]    makes each root that is missing, or
#                                            whose named packages the registry
#                                            holds in other versions
#   tools/octave-roots.sh remake [SUITE...]  makes them anew whatever their state
#   tools/octave-roots.sh test [SUITE...]    make, then in each root builds both
#                                            routes from this clone with the root's
#                                            own compiler and Octave and runs every
#                                            Octave suite (ctest -L octave); one
#                                            line of counts per Octave release
#   tools/octave-roots.sh shell SUITE        a shell in the root, with this clone
#
# A root is made with `debootstrap --variant=minbase` in a folder beside its
# final one and renamed into place once complete, so an interrupted run never
# leaves one that looks made; a lock per root keeps a run from remaking a root
# that another run is testing in. Everything that runs in a root runs in mount
# and process namespaces of its own (proc, a /dev of a few device nodes, a
# scratch /tmp, this clone at its own path): no mount outlives the run, no
# process either, and removing a root cannot reach the host's /dev.
#
# Settings: STACKWARP_ROOTS (default /var/cache/stackwarp/roots), STACKWARP_MIRROR
# (default http://deb.debian.org/debian), STACKWARP_ROOT_SUITES (default
# "trixie sid"), JOBS (default: every core, shared between the roots).
# Where roots cannot be made here (not root, no namespaces, no debootstrap,
# no registry and no root made before), each suite is reported skipped.
set -u

roots=${STACKWARP_ROOTS:-/var/cache/stackwarp/roots}
mirror=${STACKWARP_MIRROR:-http://deb.debian.org/debian}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
self=$source_dir/tools/$(basename "$0")

# What the Octave suites need in a root: both routes' build (g++, cmake, make,
# Octave's headers and mkoctfile), the unit tests' libraries that the test
# build configures with (GoogleTest, MPFR), memcheck, the parallel package,
# and ip for the cluster check's loopback.
packages="octave octave-dev g++ cmake make libgtest-dev libmpfr-dev valgrind octave-parallel iproute2"
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

if [ "${1:-}" = "--inside" ]; then
    # The first process of a root's namespaces: the mounts, then COMMAND in
    # the root with a clean environment.
    root=$2 clone=$3
    shift 3
    set -e
    mount -t proc proc "$root/proc"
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
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    set +e
    exec chroot "$root" /usr/bin/env -i PATH=$path HOME=/tmp LANG=C.UTF-8 TERM="${TERM:-dumb}" "$@"
fi

# in_root ROOT COMMAND...: COMMAND in ROOT, with this clone mounted.
in_root() {
    local root=$1
    shift
    unshare --mount --propagation private --pid --fork --kill-child bash "$self" --inside "$root" "$source_dir" "$@"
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

# The named packages whose version in the registry differs from the root's.
replaced_packages() {  # ROOT
    # shellcheck disable=SC2086
    in_root "$1" apt-cache policy $packages | awk '
        /^[^ ]/ { name = $1; sub(/:$/, "", name) }
        $1 == "Installed:" { installed = $2 }
        $1 == "Candidate:" && $2 != installed { printf " %s %s -> %s", name, installed, $2 }' | sed 's/^ //; s/ \([^ ]* [^ ]* -> \)/, \1/g'
}

# Makes the root of SUITE in a folder beside its own and renames it into
# place; a root already there is replaced only once the new one is complete.
make_root() {  # SUITE LOG
    local suite=$1 log=$2 new
    new=$(mktemp -d "$roots/.$suite.new.XXXXXX") || return 1
    chmod 755 "$new"
    echo "debootstrap --variant=minbase $suite $new $mirror" >>"$log"
    # debootstrap mounts proc and sys in the new root (and binds /dev in a
    # container): in namespaces of its own, none of them outlives it.
    unshare --mount --propagation private --pid --fork --kill-child \
        debootstrap --variant=minbase "$suite" "$new" "$mirror" >>"$log" 2>&1 || return 1
    # Unstable's Release file is often past its Valid-Until date; a minbase
    # root has no /etc/hosts, so no localhost.
    echo 'Acquire::Check-Valid-Until "false";' >"$new/etc/apt/apt.conf.d/99stackwarp-no-valid-until"
    printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$new/etc/hosts"
    # shellcheck disable=SC2086
    in_root "$new" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends $packages && apt-get clean" >>"$log" 2>&1 || return 1
    local version system
    version=$(in_root "$new" octave-cli --no-gui --norc --no-history --quiet --eval 'disp (OCTAVE_VERSION)') || return 1
    system=$(pretty_name "$new")
    printf 'suite=%s\nmade=%s\noctave=%s\nsystem=%s\n' "$suite" "$(date -u +%Y-%m-%dT%H:%MZ)" "$version" "$system" \
        >"$new/etc/stackwarp-root"
    if [ -e "$roots/$suite" ]; then
        mv -T "$roots/$suite" "$roots/.$suite.old.$$" || return 1
    fi
    mv -T "$new" "$roots/$suite" || return 1
    rm -rf --one-file-system "$roots/.$suite.old.$$"
}

# Makes, refreshes or keeps the root of SUITE; prints one line of what it did
# and leaves its status in this run's folder: ready, skipped: REASON, or
# failed: REASON. The log of the root's making is kept beside it.
prepare_root() {  # SUITE FORCE
    local suite=$1 force=$2 log="$roots/$1.log" started replaced
    started=$(date +%s)
    exec 9>"$roots/.$suite.lock"
    flock -x 9
    # What an interrupted making left.
    rm -rf --one-file-system "$roots/.$suite.new."* "$roots/.$suite.old."*
    result() { echo "$1" >"$run_dir/$suite.status"; }
    if [ "$force" = no ] && [ -e "$(stamp_of "$suite")" ]; then
        if ! in_root "$roots/$suite" apt-get update -q --error-on=any >"$run_dir/$suite.update.log" 2>&1; then
            echo "$suite: apt-get update failed: the root made $(stamp_field "$suite" made) is used as it is"
            grep -E '^(E|W): ' "$run_dir/$suite.update.log" | head -n 3 | sed 's/^/    /'
            result ready
            return
        fi
        replaced=$(replaced_packages "$roots/$suite")
        if [ -z "$replaced" ]; then
            echo "$suite: up to date (made $(stamp_field "$suite" made), Octave $(stamp_field "$suite" octave))"
            result ready
            return
        fi
        echo "$suite: the registry's packages differ from the root's ($replaced): making the root again"
    elif ! wget -q -T 30 -t 2 -O /dev/null "$mirror/dists/$suite/InRelease"; then
        echo "$suite: no root yet, and cannot reach $mirror/dists/$suite"
        result "skipped: no root of $suite and no registry to make one from ($mirror)"
        return
    else
        echo "$suite: making the root in $roots/$suite (log: $log)"
    fi
    : >"$log"
    if make_root "$suite" "$log"; then
        echo "$suite: made in $(($(date +%s) - started)) s (Octave $(stamp_field "$suite" octave))"
        result ready
        return
    fi
    echo "$suite: making the root failed; the end of $log:"
    tail -n 20 "$log" | sed 's/^/    /'
    if [ -e "$(stamp_of "$suite")" ]; then
        # The root in place is whole: the one it was to replace.
        echo "$suite: the root made $(stamp_field "$suite" made) is used as it is"
        result ready
    else
        result "failed: the root could not be made (see $log)"
    fi
}

prepare_roots() {  # FORCE SUITE...: the roots in parallel
    local force=$1 suite
    shift
    mkdir -p "$roots" || exit 1
    for suite in "$@"; do
        prepare_root "$suite" "$force" &
    done
    wait
}

status_of() { cat "$run_dir/$1.status" 2>/dev/null || echo "failed: no status"; }

# Counts of a ctest JUnit file's tests named octave.*: "P passed, F failed, S
# skipped". A test that did not run for another reason than its own skip
# (a failed fixture, a missing program) is a failure.
count_results() {  # JUNIT_FILE
    awk '
        /<testcase / {
            name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
            status = $0; sub(/.*status="/, "", status); sub(/".*/, "", status)
            ours = name ~ /^octave\./
            if (ours && status == "run") passed++
            if (ours && status == "fail") failed++
            pending = ours && status == "notrun"
        }
        pending && /<skipped message="SKIP_/ { skipped++; pending = 0 }
        pending && /<\/testcase>/ { failed++; pending = 0 }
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
            printf "   %s: %s\n", name, reason == "" ? "(no reason given)" : reason
        }' "$1"
}

# Builds both routes in the root of SUITE from this clone, into a tree of its
# own (build/octave-VERSION, made anew when the root was), and runs the Octave
# suites there with JOBS jobs; writes the output to the tree's
# octave-suites.log, and the summary line to this run's folder.
test_in_root() {  # SUITE JOBS
    local suite=$1 jobs=$2 root="$roots/$1" version system build label log built=yes
    exec 8>"$roots/.$suite.lock"
    flock -s 8
    version=$(stamp_field "$suite" octave) system=$(stamp_field "$suite" system)
    label="Octave $version ($system)"
    build="$source_dir/build/octave-$version" log="$source_dir/build/octave-$version/octave-suites.log"
    if [ "$(cat "$build/.root-made" 2>/dev/null)" != "$(stamp_field "$suite" made)" ]; then
        rm -rf --one-file-system "$build"
    fi
    mkdir -p "$build" && stamp_field "$suite" made >"$build/.root-made"
    {
        echo "== $label: building both routes in $build"
        if ! in_root "$root" cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTACKWARP_OCTAVE=ON \
                -DSTACKWARP_TESTS=ON -DSTACKWARP_PLATFORM_TESTS=OFF >"$build/configure.log" 2>&1; then
            cat "$build/configure.log"
            echo "$label: configuring failed" >"$run_dir/$suite.summary"
            return
        fi
        # -k: what does build is tested, and what does not fails its tests.
        if ! in_root "$root" cmake --build "$build" -j "$jobs" -- -k >"$build/build.log" 2>&1; then
            built=no
            echo "-- the build failed; its errors (all of it in $build/build.log):"
            grep -E -A3 ': (fatal )?error|undefined reference|\*\*\* \[' "$build/build.log" | head -n 60
        fi
        echo "== $label: the Octave suites"
        rm -f "$build/octave-suites.xml"
        in_root "$root" ctest --test-dir "$build" -L octave -j "$jobs" --output-on-failure \
            --output-junit "$build/octave-suites.xml"
        if [ -e "$build/octave-suites.xml" ] && grep -q '<skipped message="SKIP_' "$build/octave-suites.xml"; then
            echo "-- skipped, and why:"
            skip_reasons "$build/octave-suites.xml"
        fi
    } >"$log" 2>&1
    local counts="no results"
    [ -e "$build/octave-suites.xml" ] && counts=$(count_results "$build/octave-suites.xml")
    [ "$built" = yes ] || counts="$counts (the build failed)"
    echo "$label: $counts" >"$run_dir/$suite.summary"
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
[ $# -gt 0 ] || set -- ${STACKWARP_ROOT_SUITES:-trixie sid}

case "$command" in
    make | remake | test) ;;
    shell)
        [ -e "$(stamp_of "$1")" ] || { echo "no root of $1 in $roots: tools/octave-roots.sh make $1" >&2; exit 1; }
        in_root "$roots/$1" bash -c "cd '$source_dir' && exec bash -i"
        exit ;;
    *) echo "Usage: tools/octave-roots.sh make|remake|test [SUITE...] | shell SUITE" >&2; exit 2 ;;
esac

# The lines of counts, kept for make test to repeat at its end.
releases_file="$source_dir/build/octave-releases.txt"
mkdir -p "$source_dir/build" && : >"$releases_file"
say_release() { echo "$1" | tee -a "$releases_file"; }

reason=$(unusable)
if [ -n "$reason" ]; then
    [ "$command" = test ] && { say_release "The Octave suites on each Octave release:"; say_release "  $(host_line)"; }
    for suite in "$@"; do say_release "  Debian $suite's Octave: skipped: $reason"; done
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
[ "$command" = test ] || { for suite in "$@"; do case $(status_of "$suite") in failed*) exit 1 ;; esac; done; exit 0; }

# The roots' builds and suites at once, each with its share of the jobs, and
# their output one after the other.
started=$(date +%s)
ready=()
for suite in "$@"; do
    [ "$(status_of "$suite")" = ready ] && ready+=("$suite")
done
[ ${#ready[@]} -eq 0 ] || echo "Building and testing in ${ready[*]} (their output follows once all are done)"
share=$((jobs / (${#ready[@]} > 0 ? ${#ready[@]} : 1)))
[ "$share" -ge 1 ] || share=1
for suite in "${ready[@]}"; do
    test_in_root "$suite" "$share" &
done
wait
for suite in "${ready[@]}"; do
    cat "$source_dir/build/octave-$(stamp_field "$suite" octave)/octave-suites.log"
done
[ ${#ready[@]} -eq 0 ] || echo "The roots' builds and suites: $(($(date +%s) - started)) s"

say_release "The Octave suites on each Octave release:"
failed=no
say_release "  $(host_line)"
for suite in "$@"; do
    case $(status_of "$suite") in
        ready)
            summary=$(cat "$run_dir/$suite.summary" 2>/dev/null || echo "Debian $suite's Octave: no results")
            say_release "  $summary"
            case $summary in *"build failed"*) failed=yes ;; *" 0 failed, "*) ;; *) failed=yes ;; esac ;;
        skipped*) say_release "  Debian $suite's Octave: $(status_of "$suite")" ;;
        *) say_release "  Debian $suite's Octave: $(status_of "$suite")"; failed=yes ;;
    esac
done
[ "$failed" = no ]
