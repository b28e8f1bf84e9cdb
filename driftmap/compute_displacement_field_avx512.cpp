// The displacement kernel's AVX-512 path: the driver with steps that take
// eight rows at a time.
//
// Only the functions marked for AVX-512 use it, and only after the dispatch
// has found it on the CPU; the file is built for the baseline instruction
// set. As in the AVX2 path, the distances, their quotients by sigma, the
// exponentials and the normalisation are vector code, the exponential is
// correctly rounded in every lane (exp_correctly_rounded8), and elsewhere no
// fused multiply-add: every lane does the scalar form's operations in the
// scalar form's order. A column's last few rows take the same steps in the
// lanes that a mask keeps, so no row is left to scalar code.
#include "exact_arithmetic.h"

#include "target_x86.h"

#if STACKWARP_X86

#include <immintrin.h>

#include <cstdint>

#include "column_driver.h"
#include "compute_displacement_field_paths.h"
#include "edge_weights.h"
#include "exp_correctly_rounded_avx512.h"

namespace stackwarp::displacement {
namespace {

// Doubles in one AVX-512 register: the edges or rows that each vector step takes.
constexpr std::int64_t kLanes = 8;

// The first `count` lanes (count < kLanes), for the masked loads and stores
// of a column's last rows; a masked load reads nothing of the lanes it
// leaves out.
inline __mmask8 first_lanes(std::int64_t count) noexcept { return static_cast<__mmask8>((1u << count) - 1u); }

// The lanes of results that are NaN made settle_nan's one NaN.
STACKWARP_AVX512_TARGET inline __m512d settle_nan8(__m512d results) noexcept {
    const __m512d nan = _mm512_castsi512_pd(_mm512_set1_epi64(static_cast<long long>(kNaNResultBits)));
    return _mm512_mask_mov_pd(results, _mm512_cmp_pd_mask(results, results, _CMP_UNORD_Q), nan);
}

struct Avx512Steps {
    // The quotient D / sigma of the edges from pixels a .. a + 7 to
    // b .. b + 7 (channel 0) in the lanes of keep, in the scalar form's
    // order; 0 in the others.
    STACKWARP_AVX512_TARGET static __m512d edge_exponents8(const double *a, const double *b, std::int64_t plane,
                                                           __m512d sigma8, __mmask8 keep) noexcept {
        const __m512d d0 = _mm512_sub_pd(_mm512_maskz_loadu_pd(keep, a), _mm512_maskz_loadu_pd(keep, b));
        const __m512d d1 =
            _mm512_sub_pd(_mm512_maskz_loadu_pd(keep, a + plane), _mm512_maskz_loadu_pd(keep, b + plane));
        const __m512d d2 =
            _mm512_sub_pd(_mm512_maskz_loadu_pd(keep, a + 2 * plane), _mm512_maskz_loadu_pd(keep, b + 2 * plane));
        __m512d distance = _mm512_add_pd(_mm512_setzero_pd(), _mm512_mul_pd(d0, d0));
        distance = _mm512_add_pd(distance, _mm512_mul_pd(d1, d1));
        distance = _mm512_add_pd(distance, _mm512_mul_pd(d2, d2));
        return _mm512_div_pd(distance, sigma8);
    }

    // weight[i] = exp(D / sigma) of the edge from pixel first + i to pixel
    // first + i + step, for i = 0 .. count - 1, eight at a time; two groups
    // of eight per step, so that their exponentials' long dependency chains
    // overlap. The last few in masked lanes.
    STACKWARP_AVX512_TARGET static void weigh_edges(const double *features, std::int64_t plane, std::int64_t first,
                                                    std::int64_t step, std::int64_t count, double sigma,
                                                    double *weight) noexcept {
        const __m512d sigma8 = _mm512_set1_pd(sigma);
        const __mmask8 all = 0xff;
        std::int64_t i = 0;
        for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
            const double *a = features + first + i;
            const __m512d w0 = exp_correctly_rounded8(edge_exponents8(a, a + step, plane, sigma8, all));
            const __m512d w1 =
                exp_correctly_rounded8(edge_exponents8(a + kLanes, a + kLanes + step, plane, sigma8, all));
            _mm512_storeu_pd(weight + i, w0);
            _mm512_storeu_pd(weight + i + kLanes, w1);
        }
        for (; i < count; i += kLanes) {
            const __mmask8 keep = count - i >= kLanes ? all : first_lanes(count - i);
            const double *a = features + first + i;
            _mm512_mask_storeu_pd(weight + i, keep,
                                  exp_correctly_rounded8(edge_exponents8(a, a + step, plane, sigma8, keep)));
        }
    }

    // The displacements of rows first .. end - 1 of one column, from its edge
    // weights, in the order and grouping of displacement_of.
    STACKWARP_AVX512_TARGET static void displace_rows(const EdgeColumns &e, std::int64_t first, std::int64_t end,
                                                      double *column_displacement, double *row_displacement) noexcept {
        const __m512d zero = _mm512_setzero_pd();
        const __m512d one = _mm512_set1_pd(1.0);
        __m512d column_offset[kNeighbours], row_offset[kNeighbours];
        for (int l = 0; l < kNeighbours; ++l) {
            column_offset[l] = _mm512_set1_pd(kColumnOffset[l]);
            row_offset[l] = _mm512_set1_pd(kRowOffset[l]);
        }
        for (std::int64_t r = first; r < end; r += kLanes) {
            const __mmask8 keep = end - r >= kLanes ? __mmask8{0xff} : first_lanes(end - r);
            const __m512d weight[kNeighbours] = {_mm512_maskz_loadu_pd(keep, e.from_previous.south_east + r - 1),
                                                 _mm512_maskz_loadu_pd(keep, e.from_previous.east + r),
                                                 _mm512_maskz_loadu_pd(keep, e.from_previous.north_east + r + 1),
                                                 _mm512_maskz_loadu_pd(keep, e.south + r - 1),
                                                 _mm512_maskz_loadu_pd(keep, e.south + r),
                                                 _mm512_maskz_loadu_pd(keep, e.to_next.north_east + r),
                                                 _mm512_maskz_loadu_pd(keep, e.to_next.east + r),
                                                 _mm512_maskz_loadu_pd(keep, e.to_next.south_east + r)};
            __m512d raw_sum = zero;
            for (int l = 0; l < kNeighbours; ++l) raw_sum = _mm512_add_pd(raw_sum, weight[l]);
            const __m512d denominator = _mm512_add_pd(raw_sum, one);
            __m512d column_shift = zero;
            __m512d row_shift = zero;
            for (int l = 0; l < kNeighbours; ++l) {
                const __m512d normalised = _mm512_div_pd(weight[l], denominator);
                column_shift = _mm512_add_pd(column_shift, _mm512_mul_pd(normalised, column_offset[l]));
                row_shift = _mm512_add_pd(row_shift, _mm512_mul_pd(normalised, row_offset[l]));
            }
            _mm512_mask_storeu_pd(column_displacement + r, keep, settle_nan8(column_shift));
            _mm512_mask_storeu_pd(row_displacement + r, keep, settle_nan8(row_shift));
        }
    }
};

}  // namespace

void compute_displacement_field_avx512(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                       double *column_displacement, double *row_displacement,
                                       double *scratch) noexcept {
    displace_by_columns<Avx512Steps>(features, rows, cols, sigma, column_displacement, row_displacement, scratch);
}

}  // namespace stackwarp::displacement

#endif
