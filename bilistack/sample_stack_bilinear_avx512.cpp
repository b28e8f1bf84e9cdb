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

// GCC before 13 warns, wrongly, of the undefined first source that many of
// its AVX-512 intrinsics pass to their builtins.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include <cstdint>

#include "prefetch_columns.h"
#include "sample_stack_bilinear_paths.h"
#include "sampler_tile.h"
#include "tiled_sampler.h"

namespace stackwarp::bilinear {
namespace {

// Doubles in one AVX-512 register: the points that each vector step takes.
constexpr std::int64_t kLanes = 8;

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
    const __m512d floor_x = _mm512_roundscale_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d floor_y = _mm512_roundscale_pd(y, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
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

// Whether the eight cells at offset lie one below the other, as they do for
// most points of a smooth warp, which read neighbouring pixels.
STACKWARP_AVX512_TARGET inline bool one_below_the_other(__m512i offset) {
    const __m512i first = _mm512_broadcastq_epi64(_mm512_castsi512_si128(offset));
    return _mm512_cmpeq_epi64_mask(offset, _mm512_add_epi64(first, _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0))) ==
           0xff;
}

// Two 16-byte pairs of pixels, one from each of four cells, as one register:
// (a[0] a[1] b[0] b[1] c[0] c[1] d[0] d[1]).
STACKWARP_AVX512_TARGET inline __m512d pairs_of(const double *a, const double *b, const double *c, const double *d) {
    const __m256d ab = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(a)), _mm_loadu_pd(b), 1);
    const __m256d cd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(c)), _mm_loadu_pd(d), 1);
    return _mm512_insertf64x4(_mm512_castpd256_pd512(ab), cd, 1);
}

// values with its lanes in nan_lanes settled by the rule for NaN results.
STACKWARP_AVX512_TARGET STACKWARP_RARELY_TAKEN __m512d settle_nan8(__m512d values, __mmask8 nan_lanes,
                                                                   const std::int64_t *offset, const double *image,
                                                                   std::int64_t rows, double fill) {
    alignas(64) double lanes[kLanes];
    _mm512_store_pd(lanes, values);
    settle_nan_lanes(lanes, nan_lanes, offset, image, rows, fill);
    return _mm512_load_pd(lanes);
}

// The values of one image at eight located points, the fill where a point is
// outside.
//
// Where the eight cells lie one below the other, each corner's pixels are one
// 64-byte load. Elsewhere each cell's left column (top-left, bottom-left
// pixels) and its right column are two 16-byte loads, interleaved into one
// vector per corner: on the CPUs measured, sixteen such loads beat four
// gathers by far. An outside point reads the cell at offset 0, which lies in
// every image of two rows and two columns, and gets the fill instead of its
// sum.
STACKWARP_AVX512_TARGET inline __m512d blend8(const Cells8 &w, const std::int64_t *offset, const double *image,
                                              std::int64_t rows, __m512d fill, double fill_value) {
    __m512d tl_pixel, bl_pixel, tr_pixel, br_pixel;
    if (one_below_the_other(w.offset)) {
        const double *p = image + offset[0];
        prefetch_columns_ahead(p, rows);
        tl_pixel = _mm512_loadu_pd(p);
        bl_pixel = _mm512_loadu_pd(p + 1);
        tr_pixel = _mm512_loadu_pd(p + rows);
        br_pixel = _mm512_loadu_pd(p + rows + 1);
    } else {
        const double *p0 = image + offset[0];
        const double *p1 = image + offset[1];
        const double *p2 = image + offset[2];
        const double *p3 = image + offset[3];
        const double *p4 = image + offset[4];
        const double *p5 = image + offset[5];
        const double *p6 = image + offset[6];
        const double *p7 = image + offset[7];
        // Cells 0, 2, 4, 6 and 1, 3, 5, 7 of each column, then unpacked by
        // corner.
        const __m512d left_even = pairs_of(p0, p2, p4, p6);
        const __m512d left_odd = pairs_of(p1, p3, p5, p7);
        const __m512d right_even = pairs_of(p0 + rows, p2 + rows, p4 + rows, p6 + rows);
        const __m512d right_odd = pairs_of(p1 + rows, p3 + rows, p5 + rows, p7 + rows);
        tl_pixel = _mm512_unpacklo_pd(left_even, left_odd);
        bl_pixel = _mm512_unpackhi_pd(left_even, left_odd);
        tr_pixel = _mm512_unpacklo_pd(right_even, right_odd);
        br_pixel = _mm512_unpackhi_pd(right_even, right_odd);
    }
    const __m512d sum = _mm512_add_pd(
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(w.bottom_left, bl_pixel), _mm512_mul_pd(w.top_left, tl_pixel)),
                      _mm512_mul_pd(w.top_right, tr_pixel)),
        _mm512_mul_pd(w.bottom_right, br_pixel));
    const __m512d values = _mm512_mask_blend_pd(w.inside, fill, sum);
    // A NaN inside takes the bits the rule gives it, not the hardware's.
    const __mmask8 nan_lanes = _mm512_cmp_pd_mask(sum, sum, _CMP_UNORD_Q) & w.inside;
    if (nan_lanes == 0) return values;
    return settle_nan8(values, nan_lanes, offset, image, rows, fill_value);
}

// The driver's steps, eight points at a time; the points after the last full
// eight go to the scalar steps.
struct Avx512Steps {
    static constexpr std::int64_t images_per_sweep(std::int64_t) { return kImagesPerSweep; }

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

    // Each eight points' weights are loaded once for all the run's images.
    template <int Images>
    STACKWARP_AVX512_TARGET static void sweep(const Tile &tile, std::int64_t n, const ImageRun &images,
                                              std::int32_t rows, std::int32_t, double fill) noexcept {
        // A copy of the run that nothing else can reach, as in the AVX2 path.
        const ImageRun run = images;
        const __m512d fill8 = _mm512_set1_pd(fill);
        std::int64_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            Cells8 cells;
            cells.top_left = _mm512_load_pd(tile.top_left + i);
            cells.bottom_left = _mm512_load_pd(tile.bottom_left + i);
            cells.top_right = _mm512_load_pd(tile.top_right + i);
            cells.bottom_right = _mm512_load_pd(tile.bottom_right + i);
            cells.inside = _mm512_movepi64_mask(_mm512_load_si512(tile.inside + i));
            cells.offset = _mm512_load_si512(tile.offset + i);
            // Unrolled: each image's loads are then instructions of their
            // own, whose steady strides the CPU's prefetcher follows.
#if defined(__GNUC__)
#pragma GCC unroll 4
#endif
            for (int g = 0; g < Images; ++g) {
                double *out = run.out_of(g) + i;
                const __m512d values = blend8(cells, tile.offset + i, run.image_of(g), rows, fill8, fill);
                if (run.past_caches && reinterpret_cast<std::uintptr_t>(out) % sizeof(__m512d) == 0) {
                    _mm512_stream_pd(out, values);
                } else {
                    _mm512_storeu_pd(out, values);
                }
            }
        }
        for (int g = 0; g < Images; ++g)
            sweep_points(tile, i, n, run.image_of(g), rows, fill, run.out_of(g));
    }

    // One pass for images of more than kOneImagePassPlane pixels (2 MiB), in
    // a stack of at most a run. On an AMD EPYC of family 26 model 2
    // (2027-01-05), one image of 1024 x 1024 at random points took 1.2 to
    // 1.5x as long through the tile as in one pass, a smooth warp 1.1 to 1.4x:
    // the tile's stores and loads of every point's cell stood between the
    // points' coordinates and their pixel loads. Random points on an image of
    // 2^18 pixels or fewer, whose cells stay in the second-level cache, were
    // 1.15x faster through the tile, and a smooth warp there about as fast.
    static constexpr std::int64_t kOneImagePassPlane = std::int64_t{1} << 18;
    static constexpr bool kLocatesAsItSweeps = true;
    static constexpr bool locates_as_it_sweeps(std::int64_t plane) { return plane > kOneImagePassPlane; }

    // Each eight points located and their values formed at once.
    template <int Images>
    STACKWARP_AVX512_TARGET static void locate_and_sweep(const double *x_coords, const double *y_coords,
                                                         std::int64_t n, const ImageRun &images, std::int32_t rows,
                                                         std::int32_t cols, double fill) noexcept {
        const ImageRun run = images;
        const ImageBounds8 bounds = bounds_of(rows, cols);
        const __m512d fill8 = _mm512_set1_pd(fill);
        alignas(64) std::int64_t offset[kLanes];
        std::int64_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            const Cells8 cells = locate8(x_coords + i, y_coords + i, bounds);
            _mm512_store_si512(offset, cells.offset);
#if defined(__GNUC__)
#pragma GCC unroll 4
#endif
            for (int g = 0; g < Images; ++g) {
                double *out = run.out_of(g) + i;
                const __m512d values = blend8(cells, offset, run.image_of(g), rows, fill8, fill);
                if (run.past_caches && reinterpret_cast<std::uintptr_t>(out) % sizeof(__m512d) == 0) {
                    _mm512_stream_pd(out, values);
                } else {
                    _mm512_storeu_pd(out, values);
                }
            }
        }
        locate_and_sweep_points(x_coords, y_coords, i, n, rows, cols, run, fill);
    }
};

}  // namespace

void sample_stack_bilinear_avx512(const double *image_data, const double *x_coords, const double *y_coords,
                                  double *output, std::int32_t point_count, std::int32_t rows, std::int32_t cols,
                                  std::int32_t image_count, double fill) noexcept {
    sample_stack_with<Avx512Steps>(image_data, x_coords, y_coords, output, point_count, rows, cols, image_count,
                                   fill);
    // The non-temporal stores are ordered before whatever the caller does
    // next, as ordinary stores are.
    _mm_sfence();
}

}  // namespace stackwarp::bilinear

#endif
