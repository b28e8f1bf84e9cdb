// The displacement field computed pixel by pixel, eight exponentials each,
// straight from the documented arithmetic (docs/exactness.md), with no
// shared edges: the reference that every path of compute_displacement_field
// must match bit for bit, and the benchmarks' baseline.
//
// The exponential is a parameter, a callable taking and giving a double:
// the kernel's own, correctly rounded, for the tests; the C library's
// (std::exp) for the benchmarks' baseline, the kernel as first written.
#ifndef STACKWARP_REFERENCE_PLAIN_COMPUTE_DISPLACEMENT_FIELD_H
#define STACKWARP_REFERENCE_PLAIN_COMPUTE_DISPLACEMENT_FIELD_H

#include "exact_arithmetic.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace plain_displacement {

// The pixels left unwritten along each edge of the image.
constexpr std::int32_t kFrameWidth = 5;
constexpr int kNeighbours = 8;

// The eight neighbours in the order they lie in column-major memory: column
// offset outer, row offset inner, the centre left out. The offsets are
// doubles because they enter the weighted sums as factors; every sum runs in
// this order, which fixes the rounding of the results.
constexpr double kColumnOffset[kNeighbours] = {-1.0, -1.0, -1.0, 0.0, 0.0, 1.0, 1.0, 1.0};
constexpr double kRowOffset[kNeighbours] = {-1.0, 0.0, 1.0, -1.0, 1.0, -1.0, 0.0, 1.0};

// What every NaN result is: the quiet NaN of positive sign and no payload.
const double kNaNResult = std::numeric_limits<double>::quiet_NaN();

}  // namespace plain_displacement

// Same contract as compute_displacement_field, without its scratch: writes
// only the interior, nothing when rows <= 10 or cols <= 10.
template <typename Exponential>
void plain_compute_displacement_field(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                      double *column_displacement, double *row_displacement,
                                      Exponential exponential) {
    using namespace plain_displacement;
    // Indices and bounds in 64 bits: an index runs up to 3 * rows * cols - 1,
    // and cols - 5 would overflow for the most negative sizes.
    const std::int64_t m = rows;
    const std::int64_t plane = m * cols;
    const std::int64_t row_end = m - kFrameWidth;
    const std::int64_t column_end = std::int64_t{cols} - kFrameWidth;

    // Distance in memory from a pixel to each of its neighbours.
    std::int64_t neighbour_step[kNeighbours];
    for (int l = 0; l < kNeighbours; ++l) {
        neighbour_step[l] = static_cast<std::int64_t>(kRowOffset[l]) + m * static_cast<std::int64_t>(kColumnOffset[l]);
    }
    // Raw weights of the current pixel, then its normalised weights.
    double weight[kNeighbours];

    for (std::int64_t c = kFrameWidth; c < column_end; ++c) {
        for (std::int64_t r = kFrameWidth; r < row_end; ++r) {
            const std::int64_t centre = r + m * c;
            const double a0 = features[centre];
            const double a1 = features[centre + plane];
            const double a2 = features[centre + 2 * plane];

            double raw_sum = 0.0;
            for (int l = 0; l < kNeighbours; ++l) {
                const std::int64_t at = centre + neighbour_step[l];
                const double d0 = a0 - features[at];
                const double d1 = a1 - features[at + plane];
                const double d2 = a2 - features[at + 2 * plane];
                double distance = 0.0;
                distance += d0 * d0;
                distance += d1 * d1;
                distance += d2 * d2;
                // Not negated: the sign of sigma decides whether near or far
                // neighbours weigh more.
                weight[l] = exponential(distance / sigma);
                raw_sum += weight[l];
            }

            // The 1.0 is the centre's own weight, exp(0 / sigma); it also keeps
            // the denominator at least 1 when every raw weight underflows.
            const double denominator = raw_sum + 1.0;
            for (int l = 0; l < kNeighbours; ++l) weight[l] = weight[l] / denominator;

            // All eight products enter both sums, zero offsets too, so that a
            // NaN weight reaches both results.
            double column_shift = 0.0;
            double row_shift = 0.0;
            for (int l = 0; l < kNeighbours; ++l) {
                column_shift += weight[l] * kColumnOffset[l];
                row_shift += weight[l] * kRowOffset[l];
            }
            // A NaN result, whatever made it, is the positive quiet NaN
            // without payload.
            column_displacement[centre] = std::isnan(column_shift) ? kNaNResult : column_shift;
            row_displacement[centre] = std::isnan(row_shift) ? kNaNResult : row_shift;
        }
    }
}

// With the correctly rounded exponential, that of the kernel's paths.
void plain_compute_displacement_field(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                      double *column_displacement, double *row_displacement);

// With std::exp: the benchmarks' baseline.
void plain_compute_displacement_field_std_exp(const double *features, std::int32_t rows, std::int32_t cols,
                                              double sigma, double *column_displacement, double *row_displacement);

#endif
