// The ways the tests evaluate the exponential, each over a whole array: the
// scalar function as the kernels build it, the two-lane SSE2 function, the
// four-lane AVX2 function, the eight-lane AVX-512 function, the scalar
// function compiled with contraction into fused multiply-adds, and the
// two-lane NEON function of AArch64.
#ifndef STACKWARP_TESTS_EXP_PATHS_H
#define STACKWARP_TESTS_EXP_PATHS_H

#include <cstddef>

namespace exp_paths {

enum class Path { Scalar, Sse2, Avx2, Avx512, ScalarFused, Neon };
constexpr Path kPaths[] = {Path::Scalar, Path::Sse2, Path::Avx2, Path::Avx512, Path::ScalarFused, Path::Neon};

const char *name_of(Path path);
// The path's name in test names and on the long run's command line: scalar,
// sse2, avx2, avx512, fused, neon.
const char *identifier_of(Path path);

// Whether this build and CPU run the path (SSE2 on x86, AVX2 and FMA for the
// AVX2 and the fused path, AVX-512F, DQ and VL for the AVX-512 path, an
// AArch64 build for the NEON path); when not, why not.
bool available(Path path);
const char *why_unavailable(Path path);

// y[i] = e^x[i] for i < count, by the path.
void evaluate(Path path, const double *x, double *y, std::size_t count);

// Whether the path has a fast step of its own (scalar, AVX2, AVX-512, NEON;
// the SSE2 one does the scalar step's operations in its order, inline, and
// the NEON one does the same in a step of its own, tested as such).
bool has_own_fast_step(Path path);

// The path's fast step for x[i], |x[i]| <= 707 for the vector paths and
// 2^-54 < |x[i]| < 709.8 for the scalar one: hi[i] + lo[i] approximates
// e^x[i] 2^-k[i], for the test of its error bound.
void fast_step(Path path, const double *x, std::size_t count, int *k, double *hi, double *lo);

// The accurate step alone, on any argument the fast step handles.
double accurate_step(double x);

}  // namespace exp_paths

#endif
