// A tile of located points, and the scalar steps over it that every path of
// the sampler takes: a path's vector steps leave the points after their last
// full vector to these.
#ifndef STACKWARP_BILISTACK_SAMPLER_TILE_H
#define STACKWARP_BILISTACK_SAMPLER_TILE_H

#include <cstdint>

#include "bilinear_cell.h"

namespace stackwarp::bilinear {

// Points per tile. With few images a tile's cells are used a few times only
// and should stay in the first-level cache (a short tile takes 3 KiB); with
// many, long runs of writes into each image matter more (a long one takes
// 48 KiB of stack).
constexpr std::int64_t kShortTilePoints = 64;
constexpr std::int64_t kLongTilePoints = 1024;
constexpr std::int64_t kImagesForLongTiles = 8;
constexpr std::int64_t kMaxTilePoints = kLongTilePoints;

inline std::int64_t tile_points(std::int64_t image_count) {
    return image_count >= kImagesForLongTiles ? kLongTilePoints : kShortTilePoints;
}

// One tile of located points, structure of arrays. offset is the index of
// the cell's top-left pixel within an image, one row or column before the
// image for the cells of a one-row or one-column image; inside is all ones
// (a lane mask) for a point inside the image and 0 outside, where the offset
// is 0 and so are the weights (but those of the NEON steps' pairs of points,
// whose sweep never lets an outside point's weights through). Aligned to the
// 64 bytes of an AVX-512 register (and a cache line), so that the vector
// steps load and store it whole.
struct alignas(64) Tile {
    double top_left[kMaxTilePoints];
    double bottom_left[kMaxTilePoints];
    double top_right[kMaxTilePoints];
    double bottom_right[kMaxTilePoints];
    std::int64_t offset[kMaxTilePoints];
    std::int64_t inside[kMaxTilePoints];
};

// Images whose values a sweep forms over one tile, point by point: count
// images from image on, plane doubles apart, and their outputs, points
// doubles apart. A sweep takes as many of them as its steps'
// images_per_sweep(plane) gives, at most kImagesPerSweep, so that each
// point's weights are loaded once for them all while few enough streams of
// pixels and outputs are open at a time.
constexpr std::int64_t kImagesPerSweep = 4;

struct ImageRun {
    const double *image;
    std::int64_t plane;
    double *out;
    std::int64_t points;
    std::int64_t count;
    bool past_caches;  // the whole output is larger than kStreamedOutputBytes

    // Image g of the run (g < count), and its outputs.
    const double *image_of(int g) const noexcept { return image + plane * g; }
    double *out_of(int g) const noexcept { return out + points * g; }
};

// Outputs larger than this may be written past the caches (non-temporal
// stores), where a path has such stores: they would not stay there anyway,
// and the lines they fill then need not be read in first.
constexpr std::int64_t kStreamedOutputBytes = std::int64_t{16} << 20;

// Locates point (x, y) into entry i of the tile.
inline void locate_into_tile(double x, double y, std::int32_t rows, std::int32_t cols, Tile &tile,
                             std::int64_t i) noexcept {
    Cell cell;
    if (locate(x, y, rows, cols, cell)) {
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

// Locates points from .. n - 1 of the tile, x_coords and y_coords pointing at
// the tile's first point.
inline void locate_points(const double *x_coords, const double *y_coords, std::int64_t from, std::int64_t n,
                          std::int32_t rows, std::int32_t cols, Tile &tile) noexcept {
    for (std::int64_t i = from; i < n; ++i) locate_into_tile(x_coords[i], y_coords[i], rows, cols, tile, i);
}

// The outputs from .. n - 1 of one image over a located tile, out pointing at
// the tile's first output; every cell's four pixels lie in the image.
inline void sweep_points(const Tile &tile, std::int64_t from, std::int64_t n, const double *image,
                         std::int64_t rows, double fill, double *out) noexcept {
    for (std::int64_t i = from; i < n; ++i) {
        if (!tile.inside[i]) {
            out[i] = fill;
            continue;
        }
        const double *pixel = image + tile.offset[i];
        out[i] = blend(tile.top_left[i], tile.bottom_left[i], tile.top_right[i], tile.bottom_right[i], pixel[0],
                       pixel[1], pixel[rows], pixel[rows + 1], fill);
    }
}

// Points from .. n - 1 located and sampled in every image of the run at
// once, x_coords, y_coords and the run's outputs pointing at point 0; every
// cell's four pixels lie in the image. For a stack of no more images than a
// run, whose cells would serve one sweep only.
inline void locate_and_sweep_points(const double *x_coords, const double *y_coords, std::int64_t from,
                                    std::int64_t n, std::int32_t rows, std::int32_t cols, const ImageRun &run,
                                    double fill) noexcept {
    const std::int64_t stride = rows;
    for (std::int64_t i = from; i < n; ++i) {
        Cell cell;
        if (!locate(x_coords[i], y_coords[i], rows, cols, cell)) {
            for (int g = 0; g < run.count; ++g) run.out_of(g)[i] = fill;
            continue;
        }
        const std::int64_t offset = (static_cast<std::int64_t>(cell.row) - 1) +
                                    stride * (static_cast<std::int64_t>(cell.col) - 1);
        for (int g = 0; g < run.count; ++g) {
            const double *pixel = run.image_of(g) + offset;
            run.out_of(g)[i] = blend(cell.top_left, cell.bottom_left, cell.top_right, cell.bottom_right, pixel[0],
                                     pixel[1], pixel[stride], pixel[stride + 1], fill);
        }
    }
}

// Where a vector step settles its NaN lanes: out of line, since finite images
// never get there.
#if defined(__GNUC__) || defined(__clang__)
#define STACKWARP_RARELY_TAKEN __attribute__((noinline, cold))
#else
#define STACKWARP_RARELY_TAKEN __declspec(noinline)
#endif

// The values of a vector step's points inside, values[l] for point i + l,
// whose lanes in nan_lanes (bit l for lane l) came out NaN: each becomes what
// the rule of nan_of_pixels makes of its cell, which lies in the image.
inline void settle_nan_lanes(double *values, unsigned nan_lanes, const std::int64_t *offset, const double *image,
                             std::int64_t rows, double fill) noexcept {
    for (int l = 0; nan_lanes != 0; ++l, nan_lanes >>= 1) {
        if ((nan_lanes & 1u) == 0) continue;
        const double *pixel = image + offset[l];
        values[l] = nan_of_pixels(fill, pixel[1], pixel[0], pixel[rows], pixel[rows + 1]);
    }
}

}  // namespace stackwarp::bilinear

#endif
