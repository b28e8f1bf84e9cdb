// Picks the sampler's path for this CPU: AVX-512 or AVX2 where the CPU and the
// operating system offer it, NEON on AArch64, plain scalar code elsewhere.
// All give the same bits.
#include "exact_arithmetic.h"

#include "sample_stack_bilinear.h"

#include "kernel_dispatch.h"
#include "sample_stack_bilinear_paths.h"

void sample_stack_bilinear(const double *image_data, const double *x_coords, const double *y_coords,
                           double *output, std::int32_t point_count, std::int32_t rows,
                           std::int32_t cols, std::int32_t image_count, double fill) noexcept {
    stackwarp::run_fastest_path<stackwarp::bilinear::SamplerPaths>(image_data, x_coords, y_coords, output,
                                                                   point_count, rows, cols, image_count, fill);
}
