// The sampler's NEON path, for AArch64: the driver with steps that take two
// points at a time.
//
// NEON is part of every AArch64 CPU, so the file needs no flag and the path
// no check; elsewhere it compiles to nothing. No fused multiply-add
// (vfmaq_f64 rounds once): each product and each sum is rounded on its own,
// as in the scalar form, so every lane gives the bits of the scalar code. A
// NaN result is settled from the cell's pixels, as on every path: which NaN
// an AArch64 operation passes on differs from x86's choice.
#include "exact_arithmetic.h"

#include "target_arm64.h"

#if STACKWARP_NEON

#include <arm_neon.h>

#include <cstdint>

#include "sample_stack_bilinear_paths.h"
#include "sampler_tile.h"
#include "tiled_sampler.h"

namespace stackwarp::bilinear {
namespace {

// Doubles in one NEON register: the points that each vector step takes.
constexpr std::int64_t kLanes = 2;

// Two located points: their weights, whether each is inside (a lane mask),
// and the index of each cell's top-left pixel within an image.
struct Cells2 {
    float64x2_t top_left, bottom_left, top_right, bottom_right;
    uint64x2_t inside;
    int64x2_t offset;
};

// The image's sizes, in every lane, as locate2 needs them.
struct ImageBounds2 {
    float64x2_t cols, rows, last_left_col, last_top_row;
    int32x2_t row_stride;
};

inline ImageBounds2 bounds_of(std::int32_t rows, std::int32_t cols) {
    return {vdupq_n_f64(static_cast<double>(cols)), vdupq_n_f64(static_cast<double>(rows)),
            vdupq_n_f64(static_cast<double>(cols - 1)), vdupq_n_f64(static_cast<double>(rows - 1)),
            vdup_n_s32(rows)};
}

inline float64x2_t masked(float64x2_t value, uint64x2_t keep) {
    return vreinterpretq_f64_u64(vandq_u64(vreinterpretq_u64_f64(value), keep));
}

// Locates the two points x[0..1], y[0..1].
//
// Inside exactly when floor(x) >= 1, x <= Cols, floor(y) >= 1 and y <= Rows,
// all compared as doubles: this is the scalar test with the floors truncated
// to int32, because a floor that truncation would send to INT32_MIN (NaN,
// infinite, beyond 2^31) fails these comparisons too, and one at or above 2^31
// comes with x > Cols anyway. Inside, the floors are exact integers in
// [1, 2^31), so x - floor(x) is the scalar fraction and the cell's indices
// convert exactly; outside lanes are masked to 0 before converting, and get
// offset 0. Their weights are left as they come out (finite or NaN, never
// infinite): the sweep puts the fill in their place, and masking them would
// cost a tenth of this step's cycles, by llvm-mca's estimates.
inline Cells2 locate2(const double *x_coords, const double *y_coords, const ImageBounds2 &bounds) {
    const float64x2_t one = vdupq_n_f64(1.0);
    const float64x2_t x = vld1q_f64(x_coords);
    const float64x2_t y = vld1q_f64(y_coords);
    const float64x2_t floor_x = vrndmq_f64(x);
    const float64x2_t floor_y = vrndmq_f64(y);
    const uint64x2_t inside = vandq_u64(vandq_u64(vcgeq_f64(floor_x, one), vcleq_f64(x, bounds.cols)),
                                        vandq_u64(vcgeq_f64(floor_y, one), vcleq_f64(y, bounds.rows)));

    // On the last column or row the cell moves back by one and the fraction
    // becomes 1.
    const uint64x2_t on_last_col = vceqq_f64(x, bounds.cols);
    const uint64x2_t on_last_row = vceqq_f64(y, bounds.rows);
    const float64x2_t fx = vbslq_f64(on_last_col, one, vsubq_f64(x, floor_x));
    const float64x2_t fy = vbslq_f64(on_last_row, one, vsubq_f64(y, floor_y));
    const float64x2_t c = vbslq_f64(on_last_col, bounds.last_left_col, floor_x);
    const float64x2_t r = vbslq_f64(on_last_row, bounds.last_top_row, floor_y);

    Cells2 cells;
    const float64x2_t q = vmulq_f64(fx, fy);
    cells.top_left = vsubq_f64(vsubq_f64(vaddq_f64(one, q), fy), fx);
    cells.bottom_left = vsubq_f64(fy, q);
    cells.top_right = vsubq_f64(fx, q);
    cells.bottom_right = q;
    cells.inside = inside;

    // offset = (r - 1) + Rows (c - 1), in 64 bits: both factors lie in
    // [0, 2^31), so the widening 32 x 32-bit product is exact.
    const int64x2_t col0 = vcvtq_s64_f64(masked(vsubq_f64(c, one), inside));
    const int64x2_t row0 = vcvtq_s64_f64(masked(vsubq_f64(r, one), inside));
    cells.offset = vmlal_s32(row0, vmovn_s64(col0), bounds.row_stride);
    return cells;
}

// The lanes of a lane mask, as bits: bit l for lane l.
inline unsigned lanes_of(uint64x2_t mask) {
    return static_cast<unsigned>(vgetq_lane_u64(mask, 0) & 1u) | static_cast<unsigned>(vgetq_lane_u64(mask, 1) & 1u) << 1;
}

// The weights of two located points point by point: (top-left,
// bottom-left) and (top-right, bottom-right) of each, the order in which its
// cell's columns lie in memory.
struct PointWeights2 {
    float64x2_t left0, left1, right0, right1;
};

inline PointWeights2 point_weights(const Cells2 &w) {
    return {vzip1q_f64(w.top_left, w.bottom_left), vzip2q_f64(w.top_left, w.bottom_left),
            vzip1q_f64(w.top_right, w.bottom_right), vzip2q_f64(w.top_right, w.bottom_right)};
}

// How the sums of a run of images take the pixels of cells apart: for runs
// of three images or more, each point's weights are put in its cell's
// memory order once for the run (four interleavings), and each image's sums
// then take two interleavings fewer than when its pixels are put in the
// weights' order (sum2).
enum class CellsApart { pixels_interleaved, weights_interleaved };

template <int Images>
constexpr CellsApart cells_apart_for_run = Images >= 3 ? CellsApart::weights_interleaved
                                                       : CellsApart::pixels_interleaved;

// The sums of one image at two located points, NaN or not, in the scalar
// form's grouping, ((bottom-left + top-left) + top-right) + bottom-right,
// each product and sum rounded once.
//
// Where the second cell lies one below the first, as for most points of a
// smooth warp, each corner's two pixels lie side by side and are one load.
// Elsewhere each cell's left column (top-left, bottom-left pixels) and its
// right column are one load each. Either they are interleaved into one
// vector per corner, or they are multiplied by that point's weights in the
// same order; a pairwise addition then forms both points' first sums
// (top-left + bottom-left, the same sum), and the right columns' products
// are interleaved for the two additions after it. An outside point reads the
// cell at offset 0, which lies in every image of two rows and two columns;
// its sum is replaced by the fill.
template <bool OneBelowTheOther, CellsApart Apart>
inline float64x2_t sum2(const Cells2 &w, const PointWeights2 &pw, const std::int64_t *offset, const double *image,
                        std::int64_t rows) {
    const double *p0 = image + offset[0];
    float64x2_t tl_pixel, bl_pixel, tr_pixel, br_pixel;
    if (OneBelowTheOther) {
        tl_pixel = vld1q_f64(p0);
        bl_pixel = vld1q_f64(p0 + 1);
        tr_pixel = vld1q_f64(p0 + rows);
        br_pixel = vld1q_f64(p0 + rows + 1);
    } else {
        const double *p1 = image + offset[1];
        if (Apart == CellsApart::weights_interleaved) {
            const float64x2_t left0 = vmulq_f64(pw.left0, vld1q_f64(p0));  // TL0 BL0 products
            const float64x2_t left1 = vmulq_f64(pw.left1, vld1q_f64(p1));
            const float64x2_t right0 = vmulq_f64(pw.right0, vld1q_f64(p0 + rows));  // TR0 BR0 products
            const float64x2_t right1 = vmulq_f64(pw.right1, vld1q_f64(p1 + rows));
            return vaddq_f64(vaddq_f64(vpaddq_f64(left0, left1), vzip1q_f64(right0, right1)),
                             vzip2q_f64(right0, right1));
        }
        const float64x2_t left0 = vld1q_f64(p0);  // TL0 BL0
        const float64x2_t left1 = vld1q_f64(p1);
        const float64x2_t right0 = vld1q_f64(p0 + rows);  // TR0 BR0
        const float64x2_t right1 = vld1q_f64(p1 + rows);
        tl_pixel = vzip1q_f64(left0, left1);
        bl_pixel = vzip2q_f64(left0, left1);
        tr_pixel = vzip1q_f64(right0, right1);
        br_pixel = vzip2q_f64(right0, right1);
    }
    return vaddq_f64(vaddq_f64(vaddq_f64(vmulq_f64(w.bottom_left, bl_pixel), vmulq_f64(w.top_left, tl_pixel)),
                               vmulq_f64(w.top_right, tr_pixel)),
                     vmulq_f64(w.bottom_right, br_pixel));
}

// The outputs of a run of images at two located points whose sums came out
// NaN in some image at a point inside: each such value takes the bits the
// rule gives it, not the hardware's.
template <int Images>
STACKWARP_RARELY_TAKEN void settle_nan_outputs(const float64x2_t (&sums)[Images], uint64x2_t inside,
                                               const std::int64_t *offset, const ImageRun &run, std::int64_t i,
                                               std::int64_t rows, double fill) {
    for (int g = 0; g < Images; ++g) {
        const unsigned nan_lanes = lanes_of(vbicq_u64(inside, vceqq_f64(sums[g], sums[g])));
        if (nan_lanes == 0) continue;
        double lanes[kLanes];
        vst1q_f64(lanes, vbslq_f64(inside, sums[g], vdupq_n_f64(fill)));
        settle_nan_lanes(lanes, nan_lanes, offset, run.image_of(g), rows, fill);
        vst1q_f64(run.out_of(g) + i, vld1q_f64(lanes));
    }
}

// The values of a run of images at two located points, the fill where a
// point is outside: the sums of all the run's images first, and one test for
// a NaN among them, as NaN results are rare and a test per image would cost
// as much as a sum.
template <int Images, bool OneBelowTheOther>
inline void sweep_two_points(const Cells2 &cells, const std::int64_t *offset, const ImageRun &run, std::int64_t i,
                             std::int64_t rows, float64x2_t fill2, double fill) {
    constexpr CellsApart apart = cells_apart_for_run<Images>;
    const PointWeights2 pw =
        !OneBelowTheOther && apart == CellsApart::weights_interleaved ? point_weights(cells) : PointWeights2{};
    float64x2_t sums[Images];
    uint64x2_t finite = vdupq_n_u64(~std::uint64_t{0});
#if defined(__GNUC__)
#pragma GCC unroll 4
#endif
    for (int g = 0; g < Images; ++g) {
        sums[g] = sum2<OneBelowTheOther, apart>(cells, pw, offset, run.image_of(g), rows);
        finite = vandq_u64(finite, vceqq_f64(sums[g], sums[g]));
        vst1q_f64(run.out_of(g) + i, vbslq_f64(cells.inside, sums[g], fill2));
    }
    if (lanes_of(vbicq_u64(cells.inside, finite)) != 0)
        settle_nan_outputs<Images>(sums, cells.inside, offset, run, i, rows, fill);
}

// The driver's steps, two points at a time; a last odd point goes to the
// scalar steps.
struct NeonSteps {
    // Runs of four images, as the scalar steps take: no AArch64 CPU has been
    // measured to choose otherwise.
    static constexpr std::int64_t images_per_sweep(std::int64_t) { return kImagesPerSweep; }
    static constexpr bool kLocatesAsItSweeps = false;

    static void locate(const double *x_coords, const double *y_coords, std::int64_t n, std::int32_t rows,
                       std::int32_t cols, Tile &tile) noexcept {
        const ImageBounds2 bounds = bounds_of(rows, cols);
        std::int64_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            const Cells2 cells = locate2(x_coords + i, y_coords + i, bounds);
            vst1q_f64(tile.top_left + i, cells.top_left);
            vst1q_f64(tile.bottom_left + i, cells.bottom_left);
            vst1q_f64(tile.top_right + i, cells.top_right);
            vst1q_f64(tile.bottom_right + i, cells.bottom_right);
            vst1q_s64(tile.offset + i, cells.offset);
            vst1q_s64(tile.inside + i, vreinterpretq_s64_u64(cells.inside));
        }
        locate_points(x_coords, y_coords, i, n, rows, cols, tile);
    }

    // Each two points' weights are loaded once for all the run's images.
    template <int Images>
    static void sweep(const Tile &tile, std::int64_t n, const ImageRun &images, std::int32_t rows, std::int32_t,
                      double fill) noexcept {
        // A copy of the run that nothing else can reach, as in the x86 paths:
        // the NaN lanes' call out of line would otherwise send it back to
        // memory for every two points.
        const ImageRun run = images;
        const float64x2_t fill2 = vdupq_n_f64(fill);
        std::int64_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            Cells2 cells;
            cells.top_left = vld1q_f64(tile.top_left + i);
            cells.bottom_left = vld1q_f64(tile.bottom_left + i);
            cells.top_right = vld1q_f64(tile.top_right + i);
            cells.bottom_right = vld1q_f64(tile.bottom_right + i);
            cells.inside = vreinterpretq_u64_s64(vld1q_s64(tile.inside + i));
            if (tile.offset[i + 1] - tile.offset[i] == 1) {
                sweep_two_points<Images, true>(cells, tile.offset + i, run, i, rows, fill2, fill);
            } else {
                sweep_two_points<Images, false>(cells, tile.offset + i, run, i, rows, fill2, fill);
            }
        }
        for (int g = 0; g < Images; ++g)
            sweep_points(tile, i, n, run.image_of(g), rows, fill, run.out_of(g));
    }
};

}  // namespace

void sample_stack_bilinear_neon(const double *image_data, const double *x_coords, const double *y_coords,
                                double *output, std::int32_t point_count, std::int32_t rows, std::int32_t cols,
                                std::int32_t image_count, double fill) noexcept {
    sample_stack_with<NeonSteps>(image_data, x_coords, y_coords, output, point_count, rows, cols, image_count,
                                 fill);
}

}  // namespace stackwarp::bilinear

#endif
