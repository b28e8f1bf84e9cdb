// The eight-lane exponential over an array, and its fast step; a last
// partial group is padded with zeros.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "exp_correctly_rounded_avx512.h"
#include "exp_paths.h"

namespace exp_paths {

STACKWARP_AVX512_TARGET void evaluate_avx512(const double *x, double *y, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 8) {
        const auto keep = static_cast<__mmask8>(count - i >= 8 ? 0xff : (1u << (count - i)) - 1u);
        _mm512_mask_storeu_pd(y + i, keep, stackwarp::exp_correctly_rounded8(_mm512_maskz_loadu_pd(keep, x + i)));
    }
}

// k from 2^k, which the step gives as a double.
STACKWARP_AVX512_TARGET void fast_step_avx512(const double *x, std::size_t count, int *k, double *hi, double *lo) {
    const stackwarp::exp_detail::Exp2Factors8 factors = stackwarp::exp_detail::exp2_factors8();
    for (std::size_t i = 0; i < count; i += 8) {
        const auto keep = static_cast<__mmask8>(count - i >= 8 ? 0xff : (1u << (count - i)) - 1u);
        __m512d h, l, two_to_k;
        stackwarp::exp_detail::exp_fast_step8(_mm512_maskz_loadu_pd(keep, x + i), factors, h, l, two_to_k);
        alignas(64) double scale[8];
        _mm512_store_pd(scale, two_to_k);
        _mm512_mask_storeu_pd(hi + i, keep, h);
        _mm512_mask_storeu_pd(lo + i, keep, l);
        for (std::size_t lane = 0; lane < 8 && i + lane < count; ++lane) {
            k[i + lane] = static_cast<int>(stackwarp::bits_of(scale[lane]) >> 52) - 1023;
        }
    }
}

}  // namespace exp_paths

#endif
