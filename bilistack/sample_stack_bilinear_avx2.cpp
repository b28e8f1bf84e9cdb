// The tiled sampler with AVX2, four points at a time.
//
// Only the functions marked for AVX2 use it, and only after the dispatcher has
// found it on the CPU; the file is built for the baseline instruction set. No
// fused multiply-add: each product and each sum is rounded on its own, as in
// the scalar form, so every lane gives the bits of the scalar code.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "bilinear_cell.h"
#include "sample_stack_bilinear_paths.h"

#define STACKWARP_AVX2 __attribute__((target("avx2")))

namespace stackwarp::bilinear {
namespace {

// Locates points first .. first + n - 1 into the tile, four at a time.
//
// Inside exactly when floor(x) >= 1, x <= Cols, floor(y) >= 1 and y <= Rows,
// all compared as doubles: this is the scalar test with the floors truncated
// to int32, because a floor that truncation would send to INT32_MIN (NaN,
// infinite, beyond 2^31) fails these comparisons too, and one at or above 2^31
// comes with x > Cols anyway. Inside, the floors are exact integers in
// [1, 2^31), so x - floor(x) is the scalar fraction and the cell's indices
// convert exactly; outside lanes are masked to 0 before converting.
STACKWARP_AVX2 void locate_tile(const double *x_coords, const double *y_coords, std::int64_t n,
                                std::int32_t rows, std::int32_t cols, Tile &tile) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d cols_d = _mm256_set1_pd(static_cast<double>(cols));
    const __m256d rows_d = _mm256_set1_pd(static_cast<double>(rows));
    const __m256d last_col = _mm256_set1_pd(static_cast<double>(cols - 1));
    const __m256d last_row = _mm256_set1_pd(static_cast<double>(rows - 1));
    const __m256i row_stride = _mm256_set1_epi64x(rows);

    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_loadu_pd(x_coords + i);
        const __m256d y = _mm256_loadu_pd(y_coords + i);
        const __m256d floor_x = _mm256_round_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m256d floor_y = _mm256_round_pd(y, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m256d inside = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(floor_x, one, _CMP_GE_OQ), _mm256_cmp_pd(x, cols_d, _CMP_LE_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(floor_y, one, _CMP_GE_OQ), _mm256_cmp_pd(y, rows_d, _CMP_LE_OQ)));

        // On the last column or row the cell moves back by one and the
        // fraction becomes 1.
        const __m256d on_last_col = _mm256_cmp_pd(x, cols_d, _CMP_EQ_OQ);
        const __m256d on_last_row = _mm256_cmp_pd(y, rows_d, _CMP_EQ_OQ);
        const __m256d fx = _mm256_blendv_pd(_mm256_sub_pd(x, floor_x), one, on_last_col);
        const __m256d fy = _mm256_blendv_pd(_mm256_sub_pd(y, floor_y), one, on_last_row);
        const __m256d c = _mm256_blendv_pd(floor_x, last_col, on_last_col);
        const __m256d r = _mm256_blendv_pd(floor_y, last_row, on_last_row);

        const __m256d q = _mm256_mul_pd(fx, fy);
        const __m256d top_left = _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(one, q), fy), fx);
        const __m256d bottom_left = _mm256_sub_pd(fy, q);
        const __m256d top_right = _mm256_sub_pd(fx, q);
        _mm256_store_pd(tile.top_left + i, _mm256_and_pd(top_left, inside));
        _mm256_store_pd(tile.bottom_left + i, _mm256_and_pd(bottom_left, inside));
        _mm256_store_pd(tile.top_right + i, _mm256_and_pd(top_right, inside));
        _mm256_store_pd(tile.bottom_right + i, _mm256_and_pd(q, inside));

        // offset = (r - 1) + Rows (c - 1), in 64 bits.
        const __m128i col0 = _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_sub_pd(c, one), inside));
        const __m128i row0 = _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_sub_pd(r, one), inside));
        const __m256i offset = _mm256_add_epi64(_mm256_cvtepi32_epi64(row0),
                                                _mm256_mul_epi32(_mm256_cvtepi32_epi64(col0), row_stride));
        _mm256_store_si256(reinterpret_cast<__m256i *>(tile.offset + i), offset);
        _mm256_store_si256(reinterpret_cast<__m256i *>(tile.inside + i), _mm256_castpd_si256(inside));
    }
    for (; i < n; ++i) {
        Cell cell;
        if (locate(x_coords[i], y_coords[i], rows, cols, cell)) {
            tile.offset[i] = (static_cast<std::int64_t>(cell.row) - 1) +
                             static_cast<std::int64_t>(rows) * (static_cast<std::int64_t>(cell.col) - 1);
            tile.inside[i] = -1;
            tile.top_left[i] = cell.top_left;
            tile.bottom_left[i] = cell.bottom_left;
            tile.top_right[i] = cell.top_right;
            tile.bottom_right[i] = cell.bottom_right;
        } else {
            tile.offset[i] = 0;
            tile.inside[i] = 0;
            tile.top_left[i] = tile.bottom_left[i] = tile.top_right[i] = tile.bottom_right[i] = 0.0;
        }
    }
}

// One image over a located tile: n outputs, written in order.
//
// For four points, the cell's left column (top-left, bottom-left pixels) and
// its right column are two 16-byte loads each; the eight loads are
// interleaved into one vector per corner. An outside point reads the cell at
// offset 0, which lies in every image of two rows and two columns, and gets
// the fill value instead of its sum.
STACKWARP_AVX2 void sweep_image(const Tile &tile, std::int64_t n, const double *image, std::int64_t rows,
                                double fill, double *out) {
    const __m256d fill_v = _mm256_set1_pd(fill);
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const double *p0 = image + tile.offset[i];
        const double *p1 = image + tile.offset[i + 1];
        const double *p2 = image + tile.offset[i + 2];
        const double *p3 = image + tile.offset[i + 3];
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
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(tile.bottom_left + i), bl_pixel),
                                        _mm256_mul_pd(_mm256_load_pd(tile.top_left + i), tl_pixel)),
                          _mm256_mul_pd(_mm256_load_pd(tile.top_right + i), tr_pixel)),
            _mm256_mul_pd(_mm256_load_pd(tile.bottom_right + i), br_pixel));
        const __m256d inside = _mm256_castsi256_pd(_mm256_load_si256(reinterpret_cast<const __m256i *>(tile.inside + i)));
        _mm256_storeu_pd(out + i, _mm256_blendv_pd(fill_v, sum, inside));
    }
    for (; i < n; ++i) {
        if (!tile.inside[i]) {
            out[i] = fill;
            continue;
        }
        const double *pixel = image + tile.offset[i];
        out[i] = blend(tile.top_left[i], tile.bottom_left[i], tile.top_right[i], tile.bottom_right[i], pixel[0],
                       pixel[1], pixel[rows], pixel[rows + 1]);
    }
}

}  // namespace

STACKWARP_AVX2 void sample_stack_bilinear_avx2(const double *image_data, const double *x_coords,
                                               const double *y_coords, double *output, std::int32_t point_count,
                                               std::int32_t rows, std::int32_t cols, std::int32_t image_count,
                                               double fill) {
    if (point_count < 1 || image_count < 1) return;
    if (rows < 2 || cols < 2) {
        sample_clipped_stack_bilinear(image_data, x_coords, y_coords, output, point_count, rows, cols,
                                      image_count, fill);
        return;
    }

    const std::int64_t points = point_count;
    const std::int64_t plane = static_cast<std::int64_t>(rows) * cols;
    const std::int64_t images = image_count;
    const std::int64_t tile_length = tile_points(images);
    Tile tile;

    for (std::int64_t first = 0; first < points; first += tile_length) {
        const std::int64_t n = std::min(tile_length, points - first);
        locate_tile(x_coords + first, y_coords + first, n, rows, cols, tile);
        for (std::int64_t k = 0; k < images; ++k) {
            sweep_image(tile, n, image_data + plane * k, rows, fill, output + points * k + first);
        }
    }
}

}  // namespace stackwarp::bilinear

#endif
