// The sampler's AVX2 path: the driver with steps that take four points at a
// time.
//
// Only the functions marked for AVX2 use it, and only after the dispatch has
// found it on the CPU; the file is built for the baseline instruction set. No
// fused multiply-add: each product and each sum is rounded on its own, as in
// the scalar form, so every lane gives the bits of the scalar code.
#include "exact_arithmetic.h"

#include "target_x86.h"

#if STACKWARP_X86

#include <immintrin.h>

#include <cstdint>

#include "prefetch_columns.h"
#include "sample_stack_bilinear_paths.h"
#include "sampler_tile.h"
#include "tiled_sampler.h"

namespace stackwarp::bilinear {
namespace {

// Doubles in one AVX2 register: the points that each vector step takes.
constexpr std::int64_t kLanes = 4;

// Four located points: their weights, whether each is inside (a lane mask),
// and the index of each cell's top-left pixel within an image.
struct Cells4 {
    __m256d top_left, bottom_left, top_right, bottom_right, inside;
    __m256i offset;
};

// The image's sizes, in every lane, as locate4 needs them.
struct ImageBounds4 {
    __m256d cols, rows, last_left_col, last_top_row;
    __m256i row_stride;
};

STACKWARP_AVX2_TARGET inline ImageBounds4 bounds_of(std::int32_t rows, std::int32_t cols) {
    return {_mm256_set1_pd(static_cast<double>(cols)), _mm256_set1_pd(static_cast<double>(rows)),
            _mm256_set1_pd(static_cast<double>(cols - 1)), _mm256_set1_pd(static_cast<double>(rows - 1)),
            _mm256_set1_epi64x(rows)};
}

// Locates the four points x[0..3], y[0..3].
//
// Inside exactly when floor(x) >= 1, x <= Cols, floor(y) >= 1 and y <= Rows,
// all compared as doubles: this is the scalar test with the floors truncated
// to int32, because a floor that truncation would send to INT32_MIN (NaN,
// infinite, beyond 2^31) fails these comparisons too, and one at or above 2^31
// comes with x > Cols anyway. Inside, the floors are exact integers in
// [1, 2^31), so x - floor(x) is the scalar fraction and the cell's indices
// convert exactly; outside lanes are masked to 0 before converting, and get
// offset 0 and weights 0.
STACKWARP_AVX2_TARGET inline Cells4 locate4(const double *x_coords, const double *y_coords,
                                            const ImageBounds4 &bounds) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d x = _mm256_loadu_pd(x_coords);
    const __m256d y = _mm256_loadu_pd(y_coords);
    const __m256d floor_x = _mm256_round_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m256d floor_y = _mm256_round_pd(y, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m256d inside = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(floor_x, one, _CMP_GE_OQ), _mm256_cmp_pd(x, bounds.cols, _CMP_LE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(floor_y, one, _CMP_GE_OQ), _mm256_cmp_pd(y, bounds.rows, _CMP_LE_OQ)));

    // On the last column or row the cell moves back by one and the fraction
    // becomes 1.
    const __m256d on_last_col = _mm256_cmp_pd(x, bounds.cols, _CMP_EQ_OQ);
    const __m256d on_last_row = _mm256_cmp_pd(y, bounds.rows, _CMP_EQ_OQ);
    const __m256d fx = _mm256_blendv_pd(_mm256_sub_pd(x, floor_x), one, on_last_col);
    const __m256d fy = _mm256_blendv_pd(_mm256_sub_pd(y, floor_y), one, on_last_row);
    const __m256d c = _mm256_blendv_pd(floor_x, bounds.last_left_col, on_last_col);
    const __m256d r = _mm256_blendv_pd(floor_y, bounds.last_top_row, on_last_row);

    Cells4 cells;
    const __m256d q = _mm256_mul_pd(fx, fy);
    cells.top_left = _mm256_and_pd(_mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(one, q), fy), fx), inside);
    cells.bottom_left = _mm256_and_pd(_mm256_sub_pd(fy, q), inside);
    cells.top_right = _mm256_and_pd(_mm256_sub_pd(fx, q), inside);
    cells.bottom_right = _mm256_and_pd(q, inside);
    cells.inside = inside;

    // offset = (r - 1) + Rows (c - 1), in 64 bits.
    const __m128i col0 = _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_sub_pd(c, one), inside));
    const __m128i row0 = _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_sub_pd(r, one), inside));
    cells.offset = _mm256_add_epi64(_mm256_cvtepi32_epi64(row0),
                                    _mm256_mul_epi32(_mm256_cvtepi32_epi64(col0), bounds.row_stride));
    return cells;
}

// values with its lanes in nan_lanes settled by the rule for NaN results.
STACKWARP_AVX2_TARGET STACKWARP_RARELY_TAKEN __m256d settle_nan4(__m256d values, unsigned nan_lanes,
                                                                 const std::int64_t *offset, const double *image,
                                                                 std::int64_t rows, double fill) {
    alignas(32) double lanes[kLanes];
    _mm256_store_pd(lanes, values);
    settle_nan_lanes(lanes, nan_lanes, offset, image, rows, fill);
    return _mm256_load_pd(lanes);
}

// The values of one image at four located points, the fill where a point is
// outside.
//
// Each cell's left column (top-left, bottom-left pixels) and its right column
// are two 16-byte loads; the eight loads are interleaved into one vector per
// corner. An outside point reads the cell at offset 0, which lies in every
// image of two rows and two columns, and gets the fill instead of its sum.
STACKWARP_AVX2_TARGET inline __m256d blend4(const Cells4 &w, const std::int64_t *offset, const double *image,
                                     std::int64_t rows, __m256d fill, double fill_value) {
    const double *p0 = image + offset[0];
    const double *p1 = image + offset[1];
    const double *p2 = image + offset[2];
    const double *p3 = image + offset[3];
    // Cells one below the other, as a smooth warp has, fetch ahead.
    if (offset[3] - offset[0] == 3) prefetch_columns_ahead(p0, rows);
    // (TL0 BL0 TL2 BL2), (TL1 BL1 TL3 BL3), and the same for the right column.
    const __m256d left02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p0)), _mm_loadu_pd(p2), 1);
    const __m256d left13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p1)), _mm_loadu_pd(p3), 1);
    const __m256d right02 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p0 + rows)), _mm_loadu_pd(p2 + rows), 1);
    const __m256d right13 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p1 + rows)), _mm_loadu_pd(p3 + rows), 1);
    const __m256d tl_pixel = _mm256_unpacklo_pd(left02, left13);
    const __m256d bl_pixel = _mm256_unpackhi_pd(left02, left13);
    const __m256d tr_pixel = _mm256_unpacklo_pd(right02, right13);
    const __m256d br_pixel = _mm256_unpackhi_pd(right02, right13);

    const __m256d sum = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w.bottom_left, bl_pixel), _mm256_mul_pd(w.top_left, tl_pixel)),
                      _mm256_mul_pd(w.top_right, tr_pixel)),
        _mm256_mul_pd(w.bottom_right, br_pixel));
    const __m256d values = _mm256_blendv_pd(fill, sum, w.inside);
    // A NaN inside takes the bits the rule gives it, not the hardware's.
    const int nan_lanes = _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(sum, sum, _CMP_UNORD_Q), w.inside));
    if (nan_lanes == 0) return values;
    return settle_nan4(values, static_cast<unsigned>(nan_lanes), offset, image, rows, fill_value);
}

// The driver's steps, four points at a time; the points after the last full
// four go to the scalar steps.
struct Avx2Steps {
    // Runs of two images, and one image at a time where an image has more
    // than kOneImagePlane pixels. On an AMD EPYC of family 25 (Zen 3) runs of
    // four, with their eight streams of pixels and four of outputs, made a
    // stack of 2048 x 2048 x 16 images 1.3 to 1.4x as slow as one image at a
    // time, and on 256 x 256 x 64 images runs of two were the fastest. The
    // AVX-512 path, which the CPUs with AVX-512 take, keeps runs of four.
    static constexpr std::int64_t kOneImagePlane = std::int64_t{1} << 20;
    static constexpr std::int64_t images_per_sweep(std::int64_t plane) { return plane > kOneImagePlane ? 1 : 2; }
    // Locating and sweeping in one pass, for a stack of no more images than
    // a run, gained nothing on this path on the AMD EPYC of family 26 model 2
    // (2027-01-05): it keeps the tile.
    static constexpr bool kLocatesAsItSweeps = false;

    STACKWARP_AVX2_TARGET static void locate(const double *x_coords, const double *y_coords, std::int64_t n,
                                             std::int32_t rows, std::int32_t cols, Tile &tile) noexcept {
        const ImageBounds4 bounds = bounds_of(rows, cols);
        std::int64_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            const Cells4 cells = locate4(x_coords + i, y_coords + i, bounds);
            _mm256_store_pd(tile.top_left + i, cells.top_left);
            _mm256_store_pd(tile.bottom_left + i, cells.bottom_left);
            _mm256_store_pd(tile.top_right + i, cells.top_right);
            _mm256_store_pd(tile.bottom_right + i, cells.bottom_right);
            _mm256_store_si256(reinterpret_cast<__m256i *>(tile.offset + i), cells.offset);
            _mm256_store_si256(reinterpret_cast<__m256i *>(tile.inside + i), _mm256_castpd_si256(cells.inside));
        }
        locate_points(x_coords, y_coords, i, n, rows, cols, tile);
    }

    // Each four points' weights are loaded once for all the run's images.
    template <int Images>
    STACKWARP_AVX2_TARGET static void sweep(const Tile &tile, std::int64_t n, const ImageRun &images,
                                            std::int32_t rows, std::int32_t, double fill) noexcept {
        // A copy of the run that nothing else can reach: the NaN lanes' call
        // out of line could write any memory for all the compiler knows, and
        // would otherwise send it back to the run for every image.
        const ImageRun run = images;
        const __m256d fill4 = _mm256_set1_pd(fill);
        std::int64_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            Cells4 cells;
            cells.top_left = _mm256_load_pd(tile.top_left + i);
            cells.bottom_left = _mm256_load_pd(tile.bottom_left + i);
            cells.top_right = _mm256_load_pd(tile.top_right + i);
            cells.bottom_right = _mm256_load_pd(tile.bottom_right + i);
            cells.inside =
                _mm256_castsi256_pd(_mm256_load_si256(reinterpret_cast<const __m256i *>(tile.inside + i)));
#if defined(__GNUC__)
#pragma GCC unroll 4
#endif
            for (int g = 0; g < Images; ++g) {
                _mm256_storeu_pd(run.out_of(g) + i,
                                 blend4(cells, tile.offset + i, run.image_of(g), rows, fill4, fill));
            }
        }
        for (int g = 0; g < Images; ++g)
            sweep_points(tile, i, n, run.image_of(g), rows, fill, run.out_of(g));
    }
};

}  // namespace

void sample_stack_bilinear_avx2(const double *image_data, const double *x_coords, const double *y_coords,
                                double *output, std::int32_t point_count, std::int32_t rows, std::int32_t cols,
                                std::int32_t image_count, double fill) noexcept {
    sample_stack_with<Avx2Steps>(image_data, x_coords, y_coords, output, point_count, rows, cols, image_count,
                                 fill);
}

}  // namespace stackwarp::bilinear

#endif
