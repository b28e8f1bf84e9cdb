#!/bin/sh
# Installs what a purpose needs, when it is missing:
#   build  the plug-ins and the Octave package (`make`, `make package`)
#   demo   the demo (`make demo`): what building needs
#   test   every test (`make test`): what building needs and the test toolchain
#   dist   the archive for MATLAB (`make dist`): cmake, g++, make, zip, and for
#          its Windows files MinGW-w64 and GoogleTest's sources (the tree of
#          the windows preset they are built in configures GoogleTest); no
#          Octave, as the archive is built against the stand-in MATLAB
#   bench  the benchmarks (`make bench`): what building needs, Google Benchmark, OpenCV,
#          Octave's image and parallel packages
# As root it installs Debian's packages with apt-get; otherwise it says which
# ones to install. Usage: tools/install-dependencies.sh [build|demo|test|dist|bench]
set -eu

purpose=${1:-build}
case "$purpose" in
    build | demo | test | dist | bench) ;;
    *) echo "Unknown purpose '$purpose': use build, demo, test, dist or bench" >&2; exit 2 ;;
esac

need() {  # need PACKAGE PROBE: PROBE is a command name or absolute paths, which may hold * patterns
    case "$2" in
        /*) for path in $2; do [ -e "$path" ] && return 0; done ;;
        *) command -v "$2" >/dev/null 2>&1 && return 0 ;;
    esac
    missing="$missing $1"
}

# libFuzzer's runtime, found through clang itself: in the runtime folder that
# clang names, per target (newer layouts) or per architecture, or in lib/linux
# of its resource folder, per architecture, where Debian puts it even for a
# clang that names the per-target folder (clang 19 and later).
fuzzer_runtime_present() {
    runtime_dir=$(clang++ -print-runtime-dir 2>/dev/null) || return 1
    resource_dir=$(clang++ -print-resource-dir 2>/dev/null) || return 1
    for runtime in "$runtime_dir/libclang_rt.fuzzer.a" "$runtime_dir/libclang_rt.fuzzer-$(uname -m).a" \
                   "$resource_dir/lib/linux/libclang_rt.fuzzer-$(uname -m).a"; do
        [ -e "$runtime" ] && return 0
    done
    return 1
}

probe() {  # sets missing to what the purpose still needs
    missing=""
    need cmake cmake
    need g++ c++
    need make make
    if [ "$purpose" != dist ]; then
        need octave octave-cli
        need liboctave-dev mkoctfile
    fi
    case "$purpose" in
        dist)
            need zip zip
            need g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix
            need googletest /usr/src/googletest/CMakeLists.txt
            ;;
        build | demo)
            # Nothing more for the demo: octave's own dependencies include
            # GraphicsMagick, through which imread and imwrite read and
            # write PNG files.
            ;;
        test)
            # The archive for MATLAB is zipped, and its tests unzip it.
            need zip zip
            need unzip unzip
            need libgtest-dev /usr/include/gtest/gtest.h
            # The exponential's tests compare it with MPFR.
            need libmpfr-dev /usr/include/mpfr.h
            # The AVX-512 paths built for CPUs without AVX-512: SIMDe's
            # portable forms of the intrinsics (preset avx512-emulated).
            need libsimde-dev /usr/include/simde/x86/avx512.h
            need valgrind valgrind
            # The examples that spread work over processes and machines:
            # Octave's parallel package, and ip to bring up the loopback of
            # the cluster test's own network namespace.
            need octave-parallel "/usr/share/octave/packages/parallel-*/parcellfun.m"
            need iproute2 ip
            # The Slurm recipe's test (tests/cluster): a controller, compute
            # nodes, their commands and munge's authentication.
            need slurmctld slurmctld
            need slurmd slurmd
            need slurm-client sbatch
            need munge munged
            # The tests' Debian roots of the other Octave releases
            # (tools/octave-roots.sh): debootstrap, and the archive's keys
            # that it checks their Release files with (a recommendation only).
            if [ "$purpose" = test ]; then
                need debootstrap debootstrap
                need debian-archive-keyring /usr/share/keyrings/debian-archive-keyring.gpg
                # The arm64 roots' programs run under qemu's static emulator,
                # which the roots step registers with binfmt_misc itself, in
                # namespaces of its own (binfmt-support would register it
                # for the whole machine).
                need qemu-user-static /usr/bin/qemu-aarch64-static
            fi
            # Other CPUs and platforms: qemu's user-mode emulators (a CPU
            # without AVX2, ARM64), the ARM64 and MinGW-w64 cross compilers,
            # GoogleTest's sources for the cross builds, and Wine.
            need qemu-user qemu-aarch64
            need g++-aarch64-linux-gnu aarch64-linux-gnu-g++
            # MPFR and GMP for ARM64, which the exponential's tests of the
            # arm64 preset link (Debian's multiarch packages).
            need libmpfr-dev:arm64 /usr/lib/aarch64-linux-gnu/libmpfr.so
            need libgmp-dev:arm64 /usr/lib/aarch64-linux-gnu/libgmp.so
            need googletest /usr/src/googletest/CMakeLists.txt
            need g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix
            # Wine's 64-bit program, which the package wine64 puts in
            # /usr/lib/wine (Debian 12 and 13) or, from unstable's Wine 10 on,
            # in the architecture's folder.
            need wine64 "/usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine"
            # The fuzz targets: clang with libFuzzer and the sanitizers'
            # runtimes, which Debian ships per clang version. Without clang
            # the runtime's package is known only once clang is installed.
            need clang clang++
            if command -v clang++ >/dev/null 2>&1 && ! fuzzer_runtime_present; then
                missing="$missing libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
            fi
            ;;
        bench)
            need python3 python3
            need libbenchmark-dev /usr/include/benchmark/benchmark.h
            need libopencv-dev /usr/include/opencv4/opencv2/imgproc.hpp
            # The Octave script times imremap, from the image package.
            need octave-image "/usr/share/octave/packages/image-*/imremap.m"
            # The Octave script times frame files on local worker processes.
            need octave-parallel "/usr/share/octave/packages/parallel-*/parcellfun.m"
            ;;
    esac
}

probe
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    # Packages for ARM64 (name:arm64) need dpkg to know that architecture.
    case "$missing" in
        *:arm64*) dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64 ;;
    esac
    apt-get update -q
    # A second round installs what only the first one could name (clang's runtime).
    for _ in 1 2; do
        echo "Installing:$missing"
        # shellcheck disable=SC2086
        apt-get install -y -q --no-install-recommends $missing
        probe
        [ -z "$missing" ] && exit 0
    done
    echo "Still missing after installing:$missing" >&2
    exit 1
else
    echo "Missing packages:$missing" >&2
    case "$missing" in
        *" clang"*) echo "and, once clang is installed, its libFuzzer runtime libclang-rt-<version>-dev" >&2 ;;
    esac
    echo "Install them first, for example: sudo apt-get install$missing" >&2
    exit 1
fi
