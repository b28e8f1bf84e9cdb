#include "exp_paths.h"

#include <cstdint>

#include "cpu_features.h"
#include "exp_correctly_rounded.h"
#include "exp_correctly_rounded_sse2.h"
#include "missing_path.h"
#include "target_arm64.h"

namespace exp_paths {

// In exp_paths_avx2.cpp, exp_paths_avx512.cpp and exp_paths_fused.cpp; x86 only.
void evaluate_avx2(const double *x, double *y, std::size_t count);
void fast_step_avx2(const double *x, std::size_t count, int *k, double *hi, double *lo);
void evaluate_avx512(const double *x, double *y, std::size_t count);
void fast_step_avx512(const double *x, std::size_t count, int *k, double *hi, double *lo);
void evaluate_scalar_fused(const double *x, double *y, std::size_t count);
// In exp_paths_neon.cpp; AArch64 only.
void evaluate_neon(const double *x, double *y, std::size_t count);
void fast_step_neon(const double *x, std::size_t count, int *k, double *hi, double *lo);

const char *name_of(Path path) {
    switch (path) {
        case Path::Scalar: return "scalar";
        case Path::Sse2: return "SSE2";
        case Path::Avx2: return "AVX2";
        case Path::Avx512: return "AVX-512";
        case Path::ScalarFused: return "scalar with fused multiply-adds";
        case Path::Neon: return "NEON";
    }
    return "?";
}

const char *identifier_of(Path path) {
    switch (path) {
        case Path::Scalar: return "scalar";
        case Path::Sse2: return "sse2";
        case Path::Avx2: return "avx2";
        case Path::Avx512: return "avx512";
        case Path::ScalarFused: return "fused";
        case Path::Neon: return "neon";
    }
    return "?";
}

bool available(Path path) {
    switch (path) {
        case Path::Scalar: return true;
        case Path::Sse2: return STACKWARP_SSE2 != 0;
        case Path::Avx2:
        case Path::ScalarFused: return stackwarp::cpu_has_avx2_fma();
        case Path::Avx512: return stackwarp::cpu_has_avx512();
        case Path::Neon: return STACKWARP_NEON != 0;
    }
    return false;
}

const char *why_unavailable(Path path) {
    switch (path) {
        case Path::Scalar: return "";
        case Path::Sse2: return "this build has no SSE2";
        case Path::Avx2:
        case Path::ScalarFused: return missing_path::kNoAvx2;
        case Path::Avx512: return missing_path::kNoAvx512;
        case Path::Neon: return missing_path::kNoNeon;
    }
    return "";
}

void evaluate(Path path, const double *x, double *y, std::size_t count) {
    switch (path) {
        case Path::Scalar:
            for (std::size_t i = 0; i < count; ++i) y[i] = stackwarp::exp_correctly_rounded(x[i]);
            return;
        case Path::Sse2:
            for (std::size_t i = 0; i < count; ++i) y[i] = x[i];
            stackwarp::exp_correctly_rounded_in_place(y, static_cast<std::int64_t>(count));
            return;
#if STACKWARP_X86
        case Path::Avx2: evaluate_avx2(x, y, count); return;
        case Path::Avx512: evaluate_avx512(x, y, count); return;
        case Path::ScalarFused: evaluate_scalar_fused(x, y, count); return;
#elif STACKWARP_NEON
        case Path::Neon: evaluate_neon(x, y, count); return;
#endif
        default: return;  // a path this build does not hold (available() says so)
    }
}

bool has_own_fast_step(Path path) {
    return path == Path::Scalar || path == Path::Avx2 || path == Path::Avx512 || path == Path::Neon;
}

void fast_step(Path path, const double *x, std::size_t count, int *k, double *hi, double *lo) {
#if STACKWARP_X86
    if (path == Path::Avx2) return fast_step_avx2(x, count, k, hi, lo);
    if (path == Path::Avx512) return fast_step_avx512(x, count, k, hi, lo);
#endif
#if STACKWARP_NEON
    if (path == Path::Neon) return fast_step_neon(x, count, k, hi, lo);
#endif
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t n;
        stackwarp::exp_detail::exp_fast_step(x[i], n, hi[i], lo[i]);
        k[i] = static_cast<int>((n - static_cast<std::int64_t>(static_cast<std::uint64_t>(n) & 127u)) / 128);
    }
}

double accurate_step(double x) {
    std::int64_t n;
    double hi, lo;
    stackwarp::exp_detail::exp_fast_step(x, n, hi, lo);
    return stackwarp::exp_detail::exp_accurate_step(x, n);
}

}  // namespace exp_paths
