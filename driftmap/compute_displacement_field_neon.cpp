// The displacement kernel's NEON path, for AArch64: the driver with steps
// that take two rows at a time.
//
// NEON is part of every AArch64 CPU, so the file needs no flag and the path
// no check; elsewhere it compiles to nothing. The distances, their quotients
// by sigma, the exponentials and the normalisation are vector code. The
// exponential is correctly rounded in every lane (exp_correctly_rounded2),
// so each weight has the bits of the scalar form's. No fused multiply-add
// (vfmaq_f64 rounds once): each product and each sum is rounded on its own,
// and every lane does the scalar form's operations in the scalar form's
// order. A NaN result becomes settle_nan's one NaN, as on every path.
#include "exact_arithmetic.h"

#include "target_arm64.h"

#if STACKWARP_NEON

#include <arm_neon.h>

#include <cstdint>

#include "column_driver.h"
#include "compute_displacement_field_paths.h"
#include "edge_weights.h"
#include "exp_correctly_rounded_neon.h"

namespace stackwarp::displacement {
namespace {

// Doubles in one NEON register: the edges or rows that each vector step takes.
constexpr std::int64_t kLanes = 2;

// The lanes of results that are NaN made settle_nan's one NaN.
inline float64x2_t settle_nan2(float64x2_t results) noexcept {
    const float64x2_t nan = vreinterpretq_f64_u64(vdupq_n_u64(kNaNResultBits));
    return vbslq_f64(vceqq_f64(results, results), results, nan);
}

struct NeonSteps {
    // The quotient D / sigma of the two edges from pixels a, a + 1 to b, b + 1
    // (channel 0), in the scalar form's order.
    static float64x2_t edge_exponents2(const double *a, const double *b, std::int64_t plane,
                                       float64x2_t sigma2) noexcept {
        const float64x2_t d0 = vsubq_f64(vld1q_f64(a), vld1q_f64(b));
        const float64x2_t d1 = vsubq_f64(vld1q_f64(a + plane), vld1q_f64(b + plane));
        const float64x2_t d2 = vsubq_f64(vld1q_f64(a + 2 * plane), vld1q_f64(b + 2 * plane));
        float64x2_t distance = vaddq_f64(vdupq_n_f64(0.0), vmulq_f64(d0, d0));
        distance = vaddq_f64(distance, vmulq_f64(d1, d1));
        distance = vaddq_f64(distance, vmulq_f64(d2, d2));
        return vdivq_f64(distance, sigma2);
    }

    // weight[i] = exp(D / sigma) of the edge from pixel first + i to pixel
    // first + i + step, for i = 0 .. count - 1, two at a time; two pairs per
    // step, so that their exponentials' long dependency chains overlap. A
    // last odd one alone.
    static void weigh_edges(const double *features, std::int64_t plane, std::int64_t first, std::int64_t step,
                            std::int64_t count, double sigma, double *weight) noexcept {
        const float64x2_t sigma2 = vdupq_n_f64(sigma);
        std::int64_t i = 0;
        for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
            const double *a = features + first + i;
            const float64x2_t w0 = exp_correctly_rounded2(edge_exponents2(a, a + step, plane, sigma2));
            const float64x2_t w1 = exp_correctly_rounded2(edge_exponents2(a + kLanes, a + kLanes + step, plane, sigma2));
            vst1q_f64(weight + i, w0);
            vst1q_f64(weight + i + kLanes, w1);
        }
        for (; i + kLanes <= count; i += kLanes) {
            const double *a = features + first + i;
            vst1q_f64(weight + i, exp_correctly_rounded2(edge_exponents2(a, a + step, plane, sigma2)));
        }
        edge_exponents(features, plane, first, step, i, count, sigma, weight);
        exponentiate(weight + i, count - i);
    }

    // The displacements of rows first .. end - 1 of one column, from its edge
    // weights, in the order and grouping of displacement_of.
    static void displace_rows(const EdgeColumns &e, std::int64_t first, std::int64_t end,
                              double *column_displacement, double *row_displacement) noexcept {
        const float64x2_t zero = vdupq_n_f64(0.0);
        const float64x2_t one = vdupq_n_f64(1.0);
        std::int64_t r = first;
        for (; r + kLanes <= end; r += kLanes) {
            const float64x2_t weight[kNeighbours] = {
                vld1q_f64(e.from_previous.south_east + r - 1), vld1q_f64(e.from_previous.east + r),
                vld1q_f64(e.from_previous.north_east + r + 1), vld1q_f64(e.south + r - 1),
                vld1q_f64(e.south + r),                        vld1q_f64(e.to_next.north_east + r),
                vld1q_f64(e.to_next.east + r),                 vld1q_f64(e.to_next.south_east + r)};
            float64x2_t raw_sum = zero;
            for (int l = 0; l < kNeighbours; ++l) raw_sum = vaddq_f64(raw_sum, weight[l]);
            const float64x2_t denominator = vaddq_f64(raw_sum, one);
            float64x2_t column_shift = zero;
            float64x2_t row_shift = zero;
            for (int l = 0; l < kNeighbours; ++l) {
                const float64x2_t normalised = vdivq_f64(weight[l], denominator);
                column_shift = vaddq_f64(column_shift, vmulq_f64(normalised, vdupq_n_f64(kColumnOffset[l])));
                row_shift = vaddq_f64(row_shift, vmulq_f64(normalised, vdupq_n_f64(kRowOffset[l])));
            }
            vst1q_f64(column_displacement + r, settle_nan2(column_shift));
            vst1q_f64(row_displacement + r, settle_nan2(row_shift));
        }
        stackwarp::displacement::displace_rows(e, r, end, column_displacement, row_displacement);
    }
};

}  // namespace

void compute_displacement_field_neon(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                     double *column_displacement, double *row_displacement, double *scratch) noexcept {
    displace_by_columns<NeonSteps>(features, rows, cols, sigma, column_displacement, row_displacement, scratch);
}

}  // namespace stackwarp::displacement

#endif
