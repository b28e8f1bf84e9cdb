// The sampler's one driver, which every path runs with steps of its own.
//
// The driver takes the points in tiles: Steps::locate works out each point's
// cell and weights once per tile, and Steps::sweep then forms the values of
// a run of up to Steps::images_per_sweep(plane) images over the tile, run
// after run, so that each image's outputs are written in order. Steps with
// kLocatesAsItSweeps may take a stack of no more images than one run in a
// single pass instead (Steps::locate_and_sweep), where their
// locates_as_it_sweeps(plane) says so. A path's steps are functions of its
// own (the vector ones carry their target); the driver itself is plain code.
//
// Images of one row or one column have cells that reach outside the image;
// every path hands them to the clipped steps below.
#ifndef STACKWARP_BILISTACK_TILED_SAMPLER_H
#define STACKWARP_BILISTACK_TILED_SAMPLER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "sampler_tile.h"

namespace stackwarp::bilinear {

// The steps for images of one row or one column, whose cells' row above the
// image, or column left of it, is never read and contributes nothing; the
// pixels inside keep their weights and the order of the full sum, and a NaN
// result is settled from them alone.
struct ClippedSteps {
    static constexpr std::int64_t images_per_sweep(std::int64_t) { return kImagesPerSweep; }
    static constexpr bool kLocatesAsItSweeps = false;

    static void locate(const double *x_coords, const double *y_coords, std::int64_t n, std::int32_t rows,
                       std::int32_t cols, Tile &tile) noexcept {
        locate_points(x_coords, y_coords, 0, n, rows, cols, tile);
    }

    template <int Images>
    static void sweep(const Tile &tile, std::int64_t n, const ImageRun &run, std::int32_t rows, std::int32_t cols,
                      double fill) noexcept {
        for (int g = 0; g < Images; ++g) {
            sweep_image(tile, n, run.image_of(g), rows, cols, fill, run.out_of(g));
        }
    }

    static void sweep_image(const Tile &tile, std::int64_t n, const double *image, std::int32_t rows,
                            std::int32_t cols, double fill, double *out) noexcept {
        const std::int64_t below = 1;                           // bottom-left from the cell's offset
        const std::int64_t right = rows;                        // top-right
        const std::int64_t below_right = std::int64_t{rows} + 1;  // bottom-right
        for (std::int64_t i = 0; i < n; ++i) {
            if (!tile.inside[i]) {
                out[i] = fill;
                continue;
            }
            const std::int64_t at = tile.offset[i];
            if (rows == 1 && cols > 1) {  // only the cell's bottom row lies inside
                const double left = image[at + below], right_pixel = image[at + below_right];
                out[i] = settle_nan(tile.bottom_left[i] * left + tile.bottom_right[i] * right_pixel, fill, left,
                                    right_pixel);
            } else if (cols == 1 && rows > 1) {  // only its right column
                const double top = image[at + right], bottom = image[at + below_right];
                out[i] = settle_nan(tile.top_right[i] * top + tile.bottom_right[i] * bottom, fill, top, bottom);
            } else {  // a single pixel, the cell's bottom-right
                const double pixel = image[at + below_right];
                out[i] = settle_nan(tile.bottom_right[i] * pixel, fill, pixel);
            }
        }
    }
};

// Sweeps a run of images with the steps, the run's length a constant, so
// that a path can unroll its loop over the run.
template <typename Steps>
void sweep_run(const Tile &tile, std::int64_t n, const ImageRun &run, std::int32_t rows, std::int32_t cols,
               double fill) noexcept {
    static_assert(kImagesPerSweep == 4, "a case for each length of a run");
    switch (run.count) {
        case 4: Steps::template sweep<4>(tile, n, run, rows, cols, fill); return;
        case 3: Steps::template sweep<3>(tile, n, run, rows, cols, fill); return;
        case 2: Steps::template sweep<2>(tile, n, run, rows, cols, fill); return;
        default: Steps::template sweep<1>(tile, n, run, rows, cols, fill); return;
    }
}

// The same for steps that locate and sweep in one pass (see sample_tiles).
template <typename Steps>
void locate_and_sweep_run(const double *x_coords, const double *y_coords, std::int64_t n, const ImageRun &run,
                          std::int32_t rows, std::int32_t cols, double fill) noexcept {
    switch (run.count) {
        case 4: Steps::template locate_and_sweep<4>(x_coords, y_coords, n, run, rows, cols, fill); return;
        case 3: Steps::template locate_and_sweep<3>(x_coords, y_coords, n, run, rows, cols, fill); return;
        case 2: Steps::template locate_and_sweep<2>(x_coords, y_coords, n, run, rows, cols, fill); return;
        default: Steps::template locate_and_sweep<1>(x_coords, y_coords, n, run, rows, cols, fill); return;
    }
}

// A cache line's bytes, on the CPUs that the vector paths are for.
constexpr std::int64_t kLineBytes = 64;

template <typename Steps>
void sample_tiles(const double *image_data, const double *x_coords, const double *y_coords, double *output,
                  std::int32_t point_count, std::int32_t rows, std::int32_t cols, std::int32_t image_count,
                  double fill) noexcept {
    const std::int64_t points = point_count;
    const std::int64_t plane = static_cast<std::int64_t>(rows) * cols;
    const std::int64_t images = image_count;
    const std::int64_t tile_length = tile_points(images);
    const bool past_caches = points * images > kStreamedOutputBytes / static_cast<std::int64_t>(sizeof(double));
    const std::int64_t run_length = std::clamp<std::int64_t>(Steps::images_per_sweep(plane), 1, kImagesPerSweep);
    Tile tile;

    // The first tile is cut short where that makes every later one start its
    // outputs of the first image on a cache line: a vector store that
    // straddles two lines costs two.
    const auto misplaced = static_cast<std::int64_t>((reinterpret_cast<std::uintptr_t>(output) % kLineBytes) /
                                                     sizeof(double));
    const std::int64_t lead = misplaced == 0 ? 0 : kLineBytes / static_cast<std::int64_t>(sizeof(double)) - misplaced;

    // A stack of no more images than a run: each point's cell serves one
    // sweep only, and steps that say so for the image's size form a
    // vector's values as they locate it, in one pass without the tile.
    if constexpr (Steps::kLocatesAsItSweeps) {
        if (images <= run_length && Steps::locates_as_it_sweeps(plane)) {
            for (std::int64_t first = 0; first < points;) {
                const std::int64_t n = first == 0 && lead != 0 ? std::min(lead, points) : points - first;
                const ImageRun run{image_data, plane, output + first, points, images, past_caches};
                locate_and_sweep_run<Steps>(x_coords + first, y_coords + first, n, run, rows, cols, fill);
                first += n;
            }
            return;
        }
    }
    for (std::int64_t first = 0; first < points;) {
        const std::int64_t length = first == 0 && lead != 0 ? lead : tile_length;
        const std::int64_t n = std::min(length, points - first);
        Steps::locate(x_coords + first, y_coords + first, n, rows, cols, tile);
        for (std::int64_t k = 0; k < images; k += run_length) {
            const ImageRun run{image_data + plane * k, plane, output + points * k + first, points,
                               std::min(run_length, images - k), past_caches};
            sweep_run<Steps>(tile, n, run, rows, cols, fill);
        }
        first += n;
    }
}

// The arguments of sample_stack_bilinear; Steps serve images of at least two
// rows and two columns.
template <typename Steps>
void sample_stack_with(const double *image_data, const double *x_coords, const double *y_coords, double *output,
                       std::int32_t point_count, std::int32_t rows, std::int32_t cols, std::int32_t image_count,
                       double fill) noexcept {
    // With no points or no images there is nothing to write, and the stack
    // and the output are empty arrays, whose data pointers a host may give as
    // null: no address may be formed from them.
    if (point_count < 1 || image_count < 1) return;
    if (rows < 2 || cols < 2) {
        sample_tiles<ClippedSteps>(image_data, x_coords, y_coords, output, point_count, rows, cols, image_count,
                                   fill);
        return;
    }
    sample_tiles<Steps>(image_data, x_coords, y_coords, output, point_count, rows, cols, image_count, fill);
}

}  // namespace stackwarp::bilinear

#endif
