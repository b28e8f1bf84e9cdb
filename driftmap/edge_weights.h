// The buffers of edge weights that the displacement kernel's paths share,
// and the scalar steps over them that every path takes: a path's vector
// steps leave the rows after their last full vector to these.
#ifndef STACKWARP_DRIFTMAP_EDGE_WEIGHTS_H
#define STACKWARP_DRIFTMAP_EDGE_WEIGHTS_H

#include <cstdint>
#include <utility>

#include "bit_pattern.h"
#include "exp_correctly_rounded_sse2.h"

namespace stackwarp::displacement {

// The pixels left unwritten along each edge of the image.
constexpr std::int64_t kFrameWidth = 5;

// The neighbours of a pixel, in the order every sum over them runs.
constexpr int kNeighbours = 8;

// Weights of the edges from one column to the next, indexed by the row r of
// the pixel (r, c) in the left column that they start from: east to
// (r, c + 1), south-east to (r + 1, c + 1), north-east to (r - 1, c + 1).
struct AcrossEdges {
    double *east, *south_east, *north_east;
};

// The arrays of edge weights the kernel keeps, each with an entry per row.
constexpr int kEdgeArrays = 7;

// What the kernel keeps while it goes column by column, for column c: the
// edges into column c from column c - 1, those from column c to column
// c + 1, and those along column c, from (r, c) south to (r + 1, c). Each
// array has an entry per row; entries outside the rows the kernel needs are
// left unused.
struct EdgeColumns {
    AcrossEdges from_previous;
    AcrossEdges to_next;
    double *south;

    // The seven arrays of `rows` entries each, laid out in scratch.
    static EdgeColumns over(double *scratch, std::int64_t rows) noexcept {
        return {{scratch, scratch + rows, scratch + 2 * rows},
                {scratch + 3 * rows, scratch + 4 * rows, scratch + 5 * rows},
                scratch + 6 * rows};
    }

    // Moving on to the next column: its edges from the west are this
    // column's edges to the east.
    void advance() noexcept { std::swap(from_previous, to_next); }
};

// D / sigma for the pixels a and b (indices of channel 0), D their squared
// distance summed in channel order from 0.0: the argument of the edge's
// exponential. Not negated: the sign of sigma decides whether near or far
// neighbours weigh more.
inline double edge_exponent(const double *features, std::int64_t plane, std::int64_t a, std::int64_t b,
                            double sigma) noexcept {
    const double d0 = features[a] - features[b];
    const double d1 = features[a + plane] - features[b + plane];
    const double d2 = features[a + 2 * plane] - features[b + 2 * plane];
    double distance = 0.0;
    distance += d0 * d0;
    distance += d1 * d1;
    distance += d2 * d2;
    return distance / sigma;
}

// weight[i] = D / sigma of the edge from pixel first + i to pixel
// first + i + step, for i = from .. count - 1.
inline void edge_exponents(const double *features, std::int64_t plane, std::int64_t first, std::int64_t step,
                           std::int64_t from, std::int64_t count, double sigma, double *weight) noexcept {
    for (std::int64_t i = from; i < count; ++i) {
        weight[i] = edge_exponent(features, plane, first + i, first + i + step, sigma);
    }
}

// The weights exp(D / sigma) from their exponents, correctly rounded, so the
// same bits on every machine: two at a time with SSE2 on x86, one at a time
// elsewhere (exp_correctly_rounded_in_place).
inline void exponentiate(double *weight, std::int64_t count) noexcept {
    exp_correctly_rounded_in_place(weight, count);
}

// The eight raw weights of pixel (r, c) in neighbour order: (row, column)
// offsets (-1, -1), (0, -1), (+1, -1), (-1, 0), (+1, 0), (-1, +1), (0, +1),
// (+1, +1).
inline void neighbour_weights(const EdgeColumns &e, std::int64_t r, double (&weight)[kNeighbours]) noexcept {
    weight[0] = e.from_previous.south_east[r - 1];
    weight[1] = e.from_previous.east[r];
    weight[2] = e.from_previous.north_east[r + 1];
    weight[3] = e.south[r - 1];
    weight[4] = e.south[r];
    weight[5] = e.to_next.north_east[r];
    weight[6] = e.to_next.east[r];
    weight[7] = e.to_next.south_east[r];
}

// The neighbour offsets in neighbour order.
constexpr double kColumnOffset[kNeighbours] = {-1.0, -1.0, -1.0, 0.0, 0.0, 1.0, 1.0, 1.0};
constexpr double kRowOffset[kNeighbours] = {-1.0, 0.0, 1.0, -1.0, 1.0, -1.0, 0.0, 1.0};

// Every NaN result is this one NaN, whatever made it: a NaN feature's payload
// or sign would come through the sums in an order that the hardware decides
// (x86 passes on the first operand's NaN, ARM a signalling one first, and
// their default NaNs differ in sign), so none is kept.
constexpr std::uint64_t kNaNResultBits = 0x7FF8000000000000u;

inline double settle_nan(double result) noexcept { return result == result ? result : double_of(kNaNResultBits); }

// The column and row displacement of a pixel from its eight raw weights in
// neighbour order.
inline void displacement_of(const double (&weight)[kNeighbours], double &column_shift, double &row_shift) noexcept {
    double raw_sum = 0.0;
    for (int l = 0; l < kNeighbours; ++l) raw_sum += weight[l];
    // The 1.0 is the centre's own weight, exp(0 / sigma); it also keeps the
    // denominator at least 1 when every raw weight underflows.
    const double denominator = raw_sum + 1.0;
    double normalised[kNeighbours];
    for (int l = 0; l < kNeighbours; ++l) normalised[l] = weight[l] / denominator;
    // All eight products enter both sums, zero offsets too, so that a NaN
    // weight reaches both results. The sums run in locals: the two results
    // may be the same memory for all the compiler knows, and summing in
    // place would send every step through a store and a reload.
    double column_sum = 0.0;
    double row_sum = 0.0;
    for (int l = 0; l < kNeighbours; ++l) {
        column_sum += normalised[l] * kColumnOffset[l];
        row_sum += normalised[l] * kRowOffset[l];
    }
    column_shift = settle_nan(column_sum);
    row_shift = settle_nan(row_sum);
}

// The displacements of rows from .. end - 1 of one column, from its edge
// weights; the outputs point at the column's row 0.
inline void displace_rows(const EdgeColumns &e, std::int64_t from, std::int64_t end, double *column_displacement,
                          double *row_displacement) noexcept {
    for (std::int64_t r = from; r < end; ++r) {
        double weight[kNeighbours];
        neighbour_weights(e, r, weight);
        displacement_of(weight, column_displacement[r], row_displacement[r]);
    }
}

}  // namespace stackwarp::displacement

#endif
