// One point of the sampler: where it falls, with which four weights, and the
// value of one image there. Shared by every path of sample_stack_bilinear, so
// that each forms the same numbers in the same order.
#ifndef STACKWARP_BILISTACK_BILINEAR_CELL_H
#define STACKWARP_BILISTACK_BILINEAR_CELL_H

#include <cmath>
#include <cstdint>
#include "bit_pattern.h"
#include "truncate_to_int32.h"

namespace stackwarp::bilinear {

// Where a point falls and with which weights. The weights are formed in this
// exact grouping: it fixes their rounding, and so the bits of every result.
struct Cell {
    std::int32_t row;  // 1-based top row of the cell; 0 when it lies above a one-row image
    std::int32_t col;  // 1-based left column; 0 when it lies left of a one-column image
    double top_left, bottom_left, top_right, bottom_right;
};

inline bool locate(double x, double y, std::int32_t rows, std::int32_t cols, Cell &cell) {
    const std::int32_t cx = stackwarp::truncate_to_int32(std::floor(x));
    const std::int32_t cy = stackwarp::truncate_to_int32(std::floor(y));
    const double cols_d = static_cast<double>(cols);
    const double rows_d = static_cast<double>(rows);
    // A NaN or infinite coordinate converts to INT32_MIN and fails the integer
    // tests before the coordinate comparisons are reached.
    if (cx < 1 || x > cols_d || cy < 1 || y > rows_d) return false;

    std::int32_t r = cy;
    std::int32_t c = cx;
    double fx = x - static_cast<double>(cx);
    double fy = y - static_cast<double>(cy);
    // On the last column or row the cell moves back by one, so that the point
    // takes the full weight of that column or row from inside the image.
    if (x == cols_d) {
        c = cols - 1;
        fx = 1.0;
    }
    if (y == rows_d) {
        r = rows - 1;
        fy = 1.0;
    }
    const double q = fx * fy;
    cell.row = r;
    cell.col = c;
    cell.top_left = ((1.0 + q) - fy) - fx;
    cell.bottom_left = fy - q;
    cell.top_right = fx - q;
    cell.bottom_right = q;
    return true;
}

// A NaN with its quiet bit set, sign and payload kept.
inline double quieted(double nan) { return double_of(bits_of(nan) | std::uint64_t{1} << 51); }

// What a NaN result becomes: the first NaN among the pixels of its sum, in
// the sum's order, quieted; the fill when none is NaN (an infinity under a
// zero weight, infinities of opposite signs). Which NaN an operation passes
// on is the hardware's choice (x86 takes the first operand's, ARM prefers a
// signalling one, and their default NaNs differ in sign), so the result's
// bits are taken from the pixels themselves.
inline double nan_of_pixels(double fill) { return fill; }

template <typename... Later>
inline double nan_of_pixels(double fill, double pixel, Later... later) {
    if (pixel != pixel) return quieted(pixel);
    return nan_of_pixels(fill, later...);
}

// The sum itself unless it is NaN, then what the rule makes of it; the
// pixels as they enter the sum.
template <typename... Pixels>
inline double settle_nan(double sum, double fill, Pixels... pixels) {
    return sum == sum ? sum : nan_of_pixels(fill, pixels...);
}

// The value of one image at a cell whose four pixels all lie in the image,
// from its weights and its pixels. All four products are formed, so a NaN or
// infinite pixel reaches the result even under a zero weight.
inline double blend(double top_left, double bottom_left, double top_right, double bottom_right,
                    double top_left_pixel, double bottom_left_pixel, double top_right_pixel,
                    double bottom_right_pixel, double fill) {
    const double sum = ((bottom_left * bottom_left_pixel + top_left * top_left_pixel) + top_right * top_right_pixel) +
                       bottom_right * bottom_right_pixel;
    return settle_nan(sum, fill, bottom_left_pixel, top_left_pixel, top_right_pixel, bottom_right_pixel);
}

}  // namespace stackwarp::bilinear

#endif
