// The two-lane NEON exponential over an array, and its fast step; a last odd
// argument is padded with a zero.
#include "target_arm64.h"

#if STACKWARP_NEON

#include <arm_neon.h>

#include <cstddef>

#include "exp_correctly_rounded_neon.h"
#include "exp_paths.h"

namespace exp_paths {

void evaluate_neon(const double *x, double *y, std::size_t count) {
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) vst1q_f64(y + i, stackwarp::exp_correctly_rounded2(vld1q_f64(x + i)));
    if (i < count) {
        const double in[2] = {x[i], 0.0};
        double out[2];
        vst1q_f64(out, stackwarp::exp_correctly_rounded2(vld1q_f64(in)));
        y[i] = out[0];
    }
}

// k from 2^k, which the step gives as a double.
void fast_step_neon(const double *x, std::size_t count, int *k, double *hi, double *lo) {
    for (std::size_t i = 0; i < count; i += 2) {
        double in[2] = {0.0, 0.0}, h[2], l[2], scale[2];
        for (std::size_t lane = 0; lane < 2 && i + lane < count; ++lane) in[lane] = x[i + lane];
        float64x2_t hv, lv, two_to_k;
        stackwarp::exp_detail::exp_fast_step2(vld1q_f64(in), hv, lv, two_to_k);
        vst1q_f64(h, hv);
        vst1q_f64(l, lv);
        vst1q_f64(scale, two_to_k);
        for (std::size_t lane = 0; lane < 2 && i + lane < count; ++lane) {
            hi[i + lane] = h[lane];
            lo[i + lane] = l[lane];
            k[i + lane] = static_cast<int>(stackwarp::bits_of(scale[lane]) >> 52) - 1023;
        }
    }
}

}  // namespace exp_paths

#endif
