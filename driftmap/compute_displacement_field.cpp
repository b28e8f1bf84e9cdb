// Picks the displacement kernel's path for this CPU: AVX-512 or AVX2 where
// the CPU and the operating system offer it, plain scalar code elsewhere.
// All give the same bits.
#include "exact_arithmetic.h"

#include "compute_displacement_field.h"

#include <cstdint>

#include "compute_displacement_field_paths.h"
#include "edge_weights.h"
#include "kernel_dispatch.h"

std::size_t displacement_scratch_doubles(std::int32_t rows, std::int32_t cols) noexcept {
    using stackwarp::displacement::kEdgeArrays;
    using stackwarp::displacement::kFrameWidth;
    if (rows <= 2 * kFrameWidth || cols <= 2 * kFrameWidth) return 0;
    // rows < 2^31, so the product fits 64 bits; a narrower size_t may not hold it.
    const std::uint64_t doubles = std::uint64_t{kEdgeArrays} * static_cast<std::uint64_t>(rows);
    return doubles > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(doubles);
}

void compute_displacement_field(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                double *column_displacement, double *row_displacement, double *scratch) noexcept {
    stackwarp::run_fastest_path<stackwarp::displacement::DisplacementPaths>(
        features, rows, cols, sigma, column_displacement, row_displacement, scratch);
}
