// The sampler's scalar path, for CPUs without AVX2: the driver with the
// one-point-at-a-time steps.
#include "exact_arithmetic.h"

#include <cstdint>

#include "sample_stack_bilinear_paths.h"
#include "sampler_tile.h"
#include "tiled_sampler.h"

namespace stackwarp::bilinear {
namespace {

struct ScalarSteps {
    static constexpr std::int64_t images_per_sweep(std::int64_t) { return kImagesPerSweep; }
    static constexpr bool kLocatesAsItSweeps = false;

    static void locate(const double *x_coords, const double *y_coords, std::int64_t n, std::int32_t rows,
                       std::int32_t cols, Tile &tile) noexcept {
        locate_points(x_coords, y_coords, 0, n, rows, cols, tile);
    }

    // Image after image: one point at a time, a run gains nothing from
    // sharing the weights' loads.
    template <int Images>
    static void sweep(const Tile &tile, std::int64_t n, const ImageRun &run, std::int32_t rows, std::int32_t,
                      double fill) noexcept {
        for (int g = 0; g < Images; ++g)
            sweep_points(tile, 0, n, run.image_of(g), rows, fill, run.out_of(g));
    }
};

}  // namespace

void sample_stack_bilinear_scalar(const double *image_data, const double *x_coords, const double *y_coords,
                                  double *output, std::int32_t point_count, std::int32_t rows,
                                  std::int32_t cols, std::int32_t image_count, double fill) noexcept {
    sample_stack_with<ScalarSteps>(image_data, x_coords, y_coords, output, point_count, rows, cols, image_count,
                                   fill);
}

}  // namespace stackwarp::bilinear
