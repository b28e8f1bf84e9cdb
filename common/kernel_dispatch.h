// The choice among a kernel's scalar, AVX2, AVX-512 and NEON paths, made in
// one place.
//
// Paths is a kernel's table of its paths, known at compile time: a struct
// with a static function scalar and, on x86, static functions avx2 and
// avx512 of the same signature, on AArch64 one named neon; every path gives
// the same bits. On x86 the widest path that the CPU and the operating system
// offer is taken, on AArch64 the NEON one, unless the build caps the choice:
// the CMake option STACKWARP_SCALAR_ONLY pins every kernel to its scalar
// path, and STACKWARP_NO_AVX512 stops at AVX2, so that the suites can run
// those paths on any machine that has them.
#ifndef STACKWARP_COMMON_KERNEL_DISPATCH_H
#define STACKWARP_COMMON_KERNEL_DISPATCH_H

#include "cpu_features.h"
#include "target_arm64.h"
#include "target_x86.h"

#ifndef STACKWARP_SCALAR_ONLY
#define STACKWARP_SCALAR_ONLY 0
#endif
#ifndef STACKWARP_NO_AVX512
#define STACKWARP_NO_AVX512 0
#endif

namespace stackwarp {

// The path that run_fastest_path takes on this CPU, in this build.
inline VectorPath dispatched_path() noexcept {
#if STACKWARP_X86 && !STACKWARP_SCALAR_ONLY
    const VectorPath widest = widest_path_of_cpu_cached();
    if (STACKWARP_NO_AVX512 && widest == VectorPath::avx512) return VectorPath::avx2;
    return widest;
#elif STACKWARP_NEON && !STACKWARP_SCALAR_ONLY
    return VectorPath::neon;
#else
    return VectorPath::scalar;
#endif
}

inline const char *path_name(VectorPath path) noexcept {
    switch (path) {
        case VectorPath::avx512: return "AVX-512";
        case VectorPath::avx2: return "AVX2";
        case VectorPath::neon: return "NEON";
        case VectorPath::scalar: break;
    }
    return "scalar";
}

// The next narrower path that a CPU with this one has too, down to scalar
// (scalar for scalar): the digest runs every path from the dispatched one.
inline VectorPath narrower_path(VectorPath path) noexcept {
    return path == VectorPath::avx512 ? VectorPath::avx2 : VectorPath::scalar;
}

// Runs the given path of a kernel: the tests, the digest and the benchmarks
// run each path that the CPU has.
template <typename Paths, typename... Args>
inline void run_path(VectorPath path, Args... args) noexcept {
#if STACKWARP_X86
    switch (path) {
        case VectorPath::avx512: Paths::avx512(args...); return;
        case VectorPath::avx2: Paths::avx2(args...); return;
        default: break;
    }
#elif STACKWARP_NEON
    if (path == VectorPath::neon) {
        Paths::neon(args...);
        return;
    }
#else
    (void)path;
#endif
    Paths::scalar(args...);
}

template <typename Paths, typename... Args>
inline void run_fastest_path(Args... args) noexcept {
    run_path<Paths>(dispatched_path(), args...);
}

}  // namespace stackwarp

#endif
