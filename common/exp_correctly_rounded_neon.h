// Two correctly rounded exponentials at once with NEON, which every AArch64
// CPU has: the same value as stackwarp::exp_correctly_rounded in each lane.
//
// Each lane does the scalar fast step's operations (exp_fast_step) in the
// same order, every product and every sum rounded on its own (no vfmaq_f64),
// so it gets the scalar step's hi and lo; lanes whose bracket holds a
// rounding boundary, and those outside [-707, 707] (results near overflow or
// in the subnormal range, the infinities, NaN), are finished by the scalar
// function.
#ifndef STACKWARP_COMMON_EXP_CORRECTLY_ROUNDED_NEON_H
#define STACKWARP_COMMON_EXP_CORRECTLY_ROUNDED_NEON_H

#include "target_arm64.h"

#if STACKWARP_NEON

#include <arm_neon.h>

#include <cstdint>

#include "exp_correctly_rounded.h"

namespace stackwarp {

namespace exp_detail {

// The lanes of x not set in decided (a lane mask), by the scalar function;
// the rest from result. Rare, so kept out of line.
STACKWARP_EXP_OUT_OF_LINE float64x2_t finish_lanes2(float64x2_t x, float64x2_t result,
                                                    uint64x2_t decided) noexcept {
    double lanes[2];
    double arguments[2];
    vst1q_f64(lanes, result);
    vst1q_f64(arguments, x);
    if (vgetq_lane_u64(decided, 0) == 0) lanes[0] = exp_correctly_rounded(arguments[0]);
    if (vgetq_lane_u64(decided, 1) == 0) lanes[1] = exp_correctly_rounded(arguments[1]);
    return vld1q_f64(lanes);
}

// The fast step in two lanes, for |x| <= 707: the scalar step's hi and lo
// (within 2^-67 relatively of e^x 2^-k), and 2^k (k = floor(n / 128),
// -1021 <= k <= 1020). Lanes outside that range get values to discard
// (their table index is still in range).
STACKWARP_EXP_INLINE void exp_fast_step2(float64x2_t x, float64x2_t &hi, float64x2_t &lo,
                                         float64x2_t &two_to_k) noexcept {
    // n = round(x 128/ln2) as the low bits of t + 1.5 2^52.
    const float64x2_t shifter = vdupq_n_f64(0x1.8p52);
    const float64x2_t shifted = vaddq_f64(vmulq_f64(x, vdupq_n_f64(kInvLn2Over128)), shifter);
    const float64x2_t n_real = vsubq_f64(shifted, shifter);
    const int64x2_t n = vsubq_s64(vreinterpretq_s64_f64(shifted), vreinterpretq_s64_f64(shifter));
    const int64x2_t j = vandq_s64(n, vdupq_n_s64(127));
    // 2^k as a double: k + 1023 = floor((n + 1023 128) / 128), n + 1023 128 > 0.
    const uint64x2_t biased_k = vshrq_n_u64(vreinterpretq_u64_s64(vaddq_s64(n, vdupq_n_s64(1023 * 128))), 7);
    two_to_k = vreinterpretq_f64_u64(vshlq_n_u64(biased_k, 52));

    const float64x2_t r0 = vsubq_f64(x, vmulq_f64(n_real, vdupq_n_f64(kLn2Over128Fast[0])));
    const float64x2_t a = vsubq_f64(r0, vmulq_f64(n_real, vdupq_n_f64(kLn2Over128Fast[1])));
    const float64x2_t b = vnegq_f64(vmulq_f64(n_real, vdupq_n_f64(kLn2Over128Fast[2])));

    const float64x2_t a2 = vmulq_f64(a, a);
    float64x2_t poly = vaddq_f64(vdupq_n_f64(1.0 / 120), vmulq_f64(a, vdupq_n_f64(1.0 / 720)));
    poly = vaddq_f64(vdupq_n_f64(1.0 / 24), vmulq_f64(a, poly));
    poly = vaddq_f64(vdupq_n_f64(1.0 / 6), vmulq_f64(a, poly));
    poly = vaddq_f64(vdupq_n_f64(0.5), vmulq_f64(a, poly));
    const float64x2_t p = vmulq_f64(a2, poly);
    const float64x2_t q = vaddq_f64(p, vaddq_f64(b, vmulq_f64(b, vaddq_f64(a, vmulq_f64(vdupq_n_f64(0.5), a2)))));
    const float64x2_t c34 = vdupq_n_f64(0x1.8p18);
    const float64x2_t a_h = vsubq_f64(vaddq_f64(a, c34), c34);
    const float64x2_t u = vaddq_f64(vsubq_f64(a, a_h), q);

    // Each lane's row of the table: th and tm by one load each, transposed.
    const double *row0 = kExp2Table[vgetq_lane_s64(j, 0)];
    const double *row1 = kExp2Table[vgetq_lane_s64(j, 1)];
    const float64x2_t head0 = vld1q_f64(row0);  // th0 tm0
    const float64x2_t head1 = vld1q_f64(row1);  // th1 tm1
    const float64x2_t th = vzip1q_f64(head0, head1);
    const float64x2_t tm = vzip2q_f64(head0, head1);
    const float64x2_t tl = vcombine_f64(vld1_f64(row0 + 2), vld1_f64(row1 + 2));
    const float64x2_t th_a = vmulq_f64(th, a_h);  // exact
    const float64x2_t h = vaddq_f64(th, th_a);
    const float64x2_t h_err = vsubq_f64(th_a, vsubq_f64(h, th));
    float64x2_t tail = vaddq_f64(vmulq_f64(tm, vaddq_f64(a_h, u)), tl);
    tail = vaddq_f64(tail, tm);
    tail = vaddq_f64(tail, h_err);
    tail = vaddq_f64(tail, vmulq_f64(th, u));
    hi = vaddq_f64(h, tail);
    lo = vsubq_f64(tail, vsubq_f64(hi, h));
}

}  // namespace exp_detail

// Inlined into its callers, whose loops then overlap the long dependency
// chains of neighbouring calls.
STACKWARP_EXP_INLINE float64x2_t exp_correctly_rounded2(float64x2_t x) noexcept {
    using namespace exp_detail;
    const uint64x2_t in_range = vcaleq_f64(x, vdupq_n_f64(707.0));  // |x| <= 707, false for NaN

    float64x2_t hi, lo, two_to_k;
    exp_fast_step2(x, hi, lo, two_to_k);

    // The rounding test; for |x| <= 707 the result is normal, -1021 <= k <= 1020.
    const float64x2_t delta = vmulq_f64(hi, vdupq_n_f64(0x1p-66));
    const float64x2_t upper = vaddq_f64(hi, vaddq_f64(lo, delta));
    const float64x2_t lower = vaddq_f64(hi, vsubq_f64(lo, delta));
    const uint64x2_t decided = vandq_u64(vceqq_f64(upper, lower), in_range);
    float64x2_t result = vmulq_f64(upper, two_to_k);

    if ((vgetq_lane_u64(decided, 0) & vgetq_lane_u64(decided, 1)) == 0)
        result = exp_detail::finish_lanes2(x, result, decided);
    return result;
}

}  // namespace stackwarp

#endif  // STACKWARP_NEON

#endif
