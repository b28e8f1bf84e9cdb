// Picks the displacement kernel's path for this CPU: AVX-512 or AVX2 where
// the CPU and the operating system offer it, NEON on AArch64, plain scalar
// code elsewhere. All give the same bits.
#include "exact_arithmetic.h"

#include "compute_displacement_field.h"

#include <algorithm>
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

void zero_displacement_frame(double *field, std::int32_t rows, std::int32_t cols) noexcept {
    using stackwarp::displacement::kFrameWidth;
    const std::int64_t m = rows;
    const std::int64_t n = cols;
    if (m <= 2 * kFrameWidth || n <= 2 * kFrameWidth) {
        std::fill(field, field + m * n, 0.0);
        return;
    }
    // The first and last columns whole; in between, the two ends of each.
    std::fill(field, field + m * kFrameWidth, 0.0);
    for (std::int64_t c = kFrameWidth; c < n - kFrameWidth; ++c) {
        double *column = field + m * c;
        std::fill(column, column + kFrameWidth, 0.0);
        std::fill(column + m - kFrameWidth, column + m, 0.0);
    }
    std::fill(field + m * (n - kFrameWidth), field + m * n, 0.0);
}
