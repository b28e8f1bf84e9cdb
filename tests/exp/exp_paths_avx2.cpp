// The four-lane exponential over an array, and its fast step; a last
// partial group is padded with zeros.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>

#include "exp_correctly_rounded_avx2.h"
#include "exp_paths.h"

namespace exp_paths {

STACKWARP_AVX2_TARGET void evaluate_avx2(const double *x, double *y, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) _mm256_storeu_pd(y + i, stackwarp::exp_correctly_rounded4(_mm256_loadu_pd(x + i)));
    if (i < count) {
        double in[4] = {0.0, 0.0, 0.0, 0.0}, out[4];
        for (std::size_t l = 0; i + l < count; ++l) in[l] = x[i + l];
        _mm256_storeu_pd(out, stackwarp::exp_correctly_rounded4(_mm256_loadu_pd(in)));
        for (std::size_t l = 0; i + l < count; ++l) y[i + l] = out[l];
    }
}

// k from 2^k, which the step gives as a double.
STACKWARP_AVX2_TARGET void fast_step_avx2(const double *x, std::size_t count, int *k, double *hi, double *lo) {
    for (std::size_t i = 0; i < count; i += 4) {
        double in[4] = {0.0, 0.0, 0.0, 0.0}, h[4], l[4], scale[4];
        for (std::size_t lane = 0; lane < 4 && i + lane < count; ++lane) in[lane] = x[i + lane];
        __m256d hv, lv, two_to_k;
        stackwarp::exp_detail::exp_fast_step4(_mm256_loadu_pd(in), hv, lv, two_to_k);
        _mm256_storeu_pd(h, hv);
        _mm256_storeu_pd(l, lv);
        _mm256_storeu_pd(scale, two_to_k);
        for (std::size_t lane = 0; lane < 4 && i + lane < count; ++lane) {
            hi[i + lane] = h[lane];
            lo[i + lane] = l[lane];
            k[i + lane] = static_cast<int>(stackwarp::bits_of(scale[lane]) >> 52) - 1023;
        }
    }
}

}  // namespace exp_paths

#endif
