// The sampler's AVX-512 path: the driver with steps that take eight points at
// a time.
//
// Only the functions marked for AVX-512 use it, and only after the dispatch
// has found it on the CPU; the file is built for the baseline instruction
// set. No fused multiply-add: each product and each sum is rounded on its
// own, as in the scalar form, so every lane gives the bits of the scalar code.
#include "exact_arithmetic.h"

#include "target_x86.h"

#if STACKWARP_X86

#include <immintrin.h>

#include <cstdint>

#include "sample_stack_bilinear_paths.h"
#include "sampler_tile.h"
#include "tiled_sampler.h"

namespace stackwarp::bilinear {
namespace {

// Doubles in one AVX-512 register: the points that each vector step takes.
constexpr std::int64_t kLanes = 8;
// Every lane. Where an intrinsic's plain form leaves its source undefined
// (floor, gathers), the masked form with every lane is taken: GCC 12 warns of
// the plain one's undefined source.
constexpr __mmask8 kAllLanes = 0xff;

// Eight located points: their weights, which of them are inside, and the
// index of each cell's top-left pixel within an image.
struct Cells8 {
    __m512d top_left, bottom_left, top_right, bottom_right;
    __mmask8 inside;
    __m512i offset;
};

// The image's sizes, in every lane, as locate8 needs them.
struct ImageBounds8 {
    __m512d cols, rows, last_left_col, last_top_row;
    __m512i row_stride;
};

STACKWARP_AVX512_TARGET inline ImageBounds8 bounds_of(std::int32_t rows, std::int32_t cols) {
    return {_mm512_set1_pd(static_cast<double>(cols)), _mm512_set1_pd(static_cast<double>(rows)),
            _mm512_set1_pd(static_cast<double>(cols - 1)), _mm512_set1_pd(static_cast<double>(rows - 1)),
            _mm512_set1_epi64(rows)};
}

// Locates the eight points x[0..7], y[0..7].
//
// Inside exactly when floor(x) >= 1, x <= Cols, floor(y) >= 1 and y <= Rows,
// all compared as doubles: this is the scalar test with the floors truncated
// to int32, because a floor that truncation would send to INT32_MIN (NaN,
// infinite, beyond 2^31) fails these comparisons too, and one at or above 2^31
// comes with x > Cols anyway. Inside, the floors are exact integers in
// [1, 2^31), so x - floor(x) is the scalar fraction and the cell's indices
// convert exactly; outside lanes are zeroed before converting, and get offset
// 0 and weights 0.
STACKWARP_AVX512_TARGET inline Cells8 locate8(const double *x_coords, const double *y_coords,
                                              const ImageBounds8 &bounds) {
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d x = _mm512_loadu_pd(x_coords);
    const __m512d y = _mm512_loadu_pd(y_coords);
    const __m512d floor_x = _mm512_maskz_roundscale_pd(kAllLanes, x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d floor_y = _mm512_maskz_roundscale_pd(kAllLanes, y, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __mmask8 inside = _mm512_cmp_pd_mask(floor_x, one, _CMP_GE_OQ) &
                            _mm512_cmp_pd_mask(x, bounds.cols, _CMP_LE_OQ) &
                            _mm512_cmp_pd_mask(floor_y, one, _CMP_GE_OQ) &
                            _mm512_cmp_pd_mask(y, bounds.rows, _CMP_LE_OQ);

    // On the last column or row the cell moves back by one and the fraction
    // becomes 1.
    const __mmask8 on_last_col = _mm512_cmp_pd_mask(x, bounds.cols, _CMP_EQ_OQ);
    const __mmask8 on_last_row = _mm512_cmp_pd_mask(y, bounds.rows, _CMP_EQ_OQ);
    const __m512d fx = _mm512_mask_blend_pd(on_last_col, _mm512_sub_pd(x, floor_x), one);
    const __m512d fy = _mm512_mask_blend_pd(on_last_row, _mm512_sub_pd(y, floor_y), one);
    const __m512d c = _mm512_mask_blend_pd(on_last_col, floor_x, bounds.last_left_col);
    const __m512d r = _mm512_mask_blend_pd(on_last_row, floor_y, bounds.last_top_row);

    Cells8 cells;
    const __m512d q = _mm512_mul_pd(fx, fy);
    cells.top_left = _mm512_maskz_mov_pd(inside, _mm512_sub_pd(_mm512_sub_pd(_mm512_add_pd(one, q), fy), fx));
    cells.bottom_left = _mm512_maskz_mov_pd(inside, _mm512_sub_pd(fy, q));
    cells.top_right = _mm512_maskz_mov_pd(inside, _mm512_sub_pd(fx, q));
    cells.bottom_right = _mm512_maskz_mov_pd(inside, q);
    cells.inside = inside;

    // offset = (r - 1) + Rows (c - 1), in 64 bits; both factors are below
    // 2^31, so the signed 32 x 32-bit product is exact.
    const __m512i col0 = _mm512_cvttpd_epi64(_mm512_maskz_sub_pd(inside, c, one));
    const __m512i row0 = _mm512_cvttpd_epi64(_mm512_maskz_sub_pd(inside, r, one));
    cells.offset = _mm512_add_epi64(row0, _mm512_maskz_mul_epi32(inside, col0, bounds.row_stride));
    return cells;
}

// The values of one image at eight located points, the fill where a point is
// outside. The four corners are gathered; an outside point reads the cell at
// offset 0, which lies in every image of two rows and two columns, and gets
// the fill instead of its sum.
STACKWARP_AVX512_TARGET inline __m512d blend8(const Cells8 &w, const double *image, std::int64_t rows,
                                              __m512d fill) {
    const __m512d zero = _mm512_setzero_pd();
    const __m512d tl_pixel = _mm512_mask_i64gather_pd(zero, kAllLanes, w.offset, image, 8);
    const __m512d bl_pixel = _mm512_mask_i64gather_pd(zero, kAllLanes, w.offset, image + 1, 8);
    const __m512d tr_pixel = _mm512_mask_i64gather_pd(zero, kAllLanes, w.offset, image + rows, 8);
    const __m512d br_pixel = _mm512_mask_i64gather_pd(zero, kAllLanes, w.offset, image + rows + 1, 8);
    const __m512d sum = _mm512_add_pd(
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(w.bottom_left, bl_pixel), _mm512_mul_pd(w.top_left, tl_pixel)),
                      _mm512_mul_pd(w.top_right, tr_pixel)),
        _mm512_mul_pd(w.bottom_right, br_pixel));
    return _mm512_mask_blend_pd(w.inside, fill, sum);
}

// The driver's steps, eight points at a time; the points after the last full
// eight go to the scalar steps.
struct Avx512Steps {
    STACKWARP_AVX512_TARGET static void locate(const double *x_coords, const double *y_coords, std::int64_t n,
                                               std::int32_t rows, std::int32_t cols, Tile &tile) noexcept {
        const ImageBounds8 bounds = bounds_of(rows, cols);
        std::int64_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            const Cells8 cells = locate8(x_coords + i, y_coords + i, bounds);
            _mm512_store_pd(tile.top_left + i, cells.top_left);
            _mm512_store_pd(tile.bottom_left + i, cells.bottom_left);
            _mm512_store_pd(tile.top_right + i, cells.top_right);
            _mm512_store_pd(tile.bottom_right + i, cells.bottom_right);
            _mm512_store_si512(tile.offset + i, cells.offset);
            _mm512_store_si512(tile.inside + i, _mm512_movm_epi64(cells.inside));
        }
        locate_points(x_coords, y_coords, i, n, rows, cols, tile);
    }

    STACKWARP_AVX512_TARGET static void sweep(const Tile &tile, std::int64_t n, const double *image,
                                              std::int32_t rows, std::int32_t, double fill, double *out) noexcept {
        const __m512d fill8 = _mm512_set1_pd(fill);
        std::int64_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            Cells8 cells;
            cells.top_left = _mm512_load_pd(tile.top_left + i);
            cells.bottom_left = _mm512_load_pd(tile.bottom_left + i);
            cells.top_right = _mm512_load_pd(tile.top_right + i);
            cells.bottom_right = _mm512_load_pd(tile.bottom_right + i);
            cells.offset = _mm512_load_si512(tile.offset + i);
            cells.inside = _mm512_movepi64_mask(_mm512_load_si512(tile.inside + i));
            _mm512_storeu_pd(out + i, blend8(cells, image, rows, fill8));
        }
        sweep_points(tile, i, n, image, rows, fill, out);
    }
};

}  // namespace

void sample_stack_bilinear_avx512(const double *image_data, const double *x_coords, const double *y_coords,
                                  double *output, std::int32_t point_count, std::int32_t rows, std::int32_t cols,
                                  std::int32_t image_count, double fill) noexcept {
    sample_stack_with<Avx512Steps>(image_data, x_coords, y_coords, output, point_count, rows, cols, image_count,
                                   fill);
}

}  // namespace stackwarp::bilinear

#endif
