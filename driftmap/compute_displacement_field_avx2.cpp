// The displacement kernel's AVX2 path: the driver with steps that take four
// rows at a time.
//
// Only the functions marked for AVX2 use it, and only after the dispatch has
// found it on the CPU; the file is built for the baseline instruction set.
// The distances, their quotients by sigma, the exponentials and the
// normalisation are vector code. The exponential is correctly rounded in
// every lane (exp_correctly_rounded4), so each weight has the bits of the
// scalar form's. Elsewhere no fused multiply-add: each product and each sum
// is rounded on its own, and every lane does the scalar form's operations in
// the scalar form's order.
#include "exact_arithmetic.h"

#include "target_x86.h"

#if STACKWARP_X86

#include <immintrin.h>

#include <cstdint>

#include "column_driver.h"
#include "compute_displacement_field_paths.h"
#include "edge_weights.h"
#include "exp_correctly_rounded_avx2.h"

namespace stackwarp::displacement {
namespace {

// Doubles in one AVX2 register: the edges or rows that each vector step takes.
constexpr std::int64_t kLanes = 4;

// The lanes of results that are NaN made settle_nan's one NaN.
STACKWARP_AVX2_TARGET inline __m256d settle_nan4(__m256d results) noexcept {
    const __m256d nan = _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(kNaNResultBits)));
    return _mm256_blendv_pd(results, nan, _mm256_cmp_pd(results, results, _CMP_UNORD_Q));
}

struct Avx2Steps {
    // The quotient D / sigma of the four edges from pixels a .. a + 3 to
    // b .. b + 3 (channel 0), in the scalar form's order.
    STACKWARP_AVX2_TARGET static __m256d edge_exponents4(const double *a, const double *b, std::int64_t plane,
                                                         __m256d sigma4) noexcept {
        const __m256d d0 = _mm256_sub_pd(_mm256_loadu_pd(a), _mm256_loadu_pd(b));
        const __m256d d1 = _mm256_sub_pd(_mm256_loadu_pd(a + plane), _mm256_loadu_pd(b + plane));
        const __m256d d2 = _mm256_sub_pd(_mm256_loadu_pd(a + 2 * plane), _mm256_loadu_pd(b + 2 * plane));
        __m256d distance = _mm256_add_pd(_mm256_setzero_pd(), _mm256_mul_pd(d0, d0));
        distance = _mm256_add_pd(distance, _mm256_mul_pd(d1, d1));
        distance = _mm256_add_pd(distance, _mm256_mul_pd(d2, d2));
        return _mm256_div_pd(distance, sigma4);
    }

    // weight[i] = exp(D / sigma) of the edge from pixel first + i to pixel
    // first + i + step, for i = 0 .. count - 1, four at a time; two groups of
    // four per step, so that their exponentials' long dependency chains
    // overlap. The last few one at a time.
    STACKWARP_AVX2_TARGET static void weigh_edges(const double *features, std::int64_t plane, std::int64_t first,
                                                  std::int64_t step, std::int64_t count, double sigma,
                                                  double *weight) noexcept {
        const __m256d sigma4 = _mm256_set1_pd(sigma);
        std::int64_t i = 0;
        for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
            const double *a = features + first + i;
            const __m256d w0 = exp_correctly_rounded4(edge_exponents4(a, a + step, plane, sigma4));
            const __m256d w1 = exp_correctly_rounded4(edge_exponents4(a + kLanes, a + kLanes + step, plane, sigma4));
            _mm256_storeu_pd(weight + i, w0);
            _mm256_storeu_pd(weight + i + kLanes, w1);
        }
        for (; i + kLanes <= count; i += kLanes) {
            const double *a = features + first + i;
            _mm256_storeu_pd(weight + i, exp_correctly_rounded4(edge_exponents4(a, a + step, plane, sigma4)));
        }
        edge_exponents(features, plane, first, step, i, count, sigma, weight);
        exponentiate(weight + i, count - i);
    }

    // The displacements of rows first .. end - 1 of one column, from its edge
    // weights, in the order and grouping of displacement_of.
    STACKWARP_AVX2_TARGET static void displace_rows(const EdgeColumns &e, std::int64_t first, std::int64_t end,
                                                    double *column_displacement, double *row_displacement) noexcept {
        const __m256d zero = _mm256_setzero_pd();
        const __m256d one = _mm256_set1_pd(1.0);
        __m256d column_offset[kNeighbours], row_offset[kNeighbours];
        for (int l = 0; l < kNeighbours; ++l) {
            column_offset[l] = _mm256_set1_pd(kColumnOffset[l]);
            row_offset[l] = _mm256_set1_pd(kRowOffset[l]);
        }
        std::int64_t r = first;
        for (; r + kLanes <= end; r += kLanes) {
            const __m256d weight[kNeighbours] = {
                _mm256_loadu_pd(e.from_previous.south_east + r - 1), _mm256_loadu_pd(e.from_previous.east + r),
                _mm256_loadu_pd(e.from_previous.north_east + r + 1), _mm256_loadu_pd(e.south + r - 1),
                _mm256_loadu_pd(e.south + r),                        _mm256_loadu_pd(e.to_next.north_east + r),
                _mm256_loadu_pd(e.to_next.east + r),                 _mm256_loadu_pd(e.to_next.south_east + r)};
            __m256d raw_sum = zero;
            for (int l = 0; l < kNeighbours; ++l) raw_sum = _mm256_add_pd(raw_sum, weight[l]);
            const __m256d denominator = _mm256_add_pd(raw_sum, one);
            __m256d column_shift = zero;
            __m256d row_shift = zero;
            for (int l = 0; l < kNeighbours; ++l) {
                const __m256d normalised = _mm256_div_pd(weight[l], denominator);
                column_shift = _mm256_add_pd(column_shift, _mm256_mul_pd(normalised, column_offset[l]));
                row_shift = _mm256_add_pd(row_shift, _mm256_mul_pd(normalised, row_offset[l]));
            }
            _mm256_storeu_pd(column_displacement + r, settle_nan4(column_shift));
            _mm256_storeu_pd(row_displacement + r, settle_nan4(row_shift));
        }
        stackwarp::displacement::displace_rows(e, r, end, column_displacement, row_displacement);
    }
};

}  // namespace

void compute_displacement_field_avx2(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                     double *column_displacement, double *row_displacement, double *scratch) noexcept {
    displace_by_columns<Avx2Steps>(features, rows, cols, sigma, column_displacement, row_displacement, scratch);
}

}  // namespace stackwarp::displacement

#endif
