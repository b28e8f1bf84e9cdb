// For each point: is it inside, which cell and which fractions, the four
// weights by their formulas, and per image the weighted sum of the cell's
// pixels in the order of docs/exactness.md. Written apart from the kernel's own cell
// location and blending, so that a fault in either shows as a difference.
#include "exact_arithmetic.h"

#include "plain_sample_stack_bilinear.h"

#include "bit_pattern.h"

#include <cmath>
#include <cstdint>

namespace {

// One image, with 1-based pixel access.
struct Image {
    const double *pixels;
    std::int64_t rows, cols;

    bool holds(std::int64_t r, std::int64_t c) const { return r >= 1 && r <= rows && c >= 1 && c <= cols; }
    double at(std::int64_t r, std::int64_t c) const { return pixels[(r - 1) + rows * (c - 1)]; }
};

// A pixel of the cell and the weight it takes.
struct Term {
    double weight;
    std::int64_t r, c;
};

// The cell of an inside point: its top-left pixel (r, c), 1-based, and the
// point's fractions across it.
struct Place {
    std::int64_t r, c;
    double fx, fy;
};

// Inside is the closed rectangle 1 <= x <= cols, 1 <= y <= rows; a NaN
// coordinate fails every comparison. The last column and the last row belong
// to the cell before them, which they reach at fraction 1.
bool place_of(double x, double y, std::int64_t rows, std::int64_t cols, Place &place) {
    const double last_col = static_cast<double>(cols);
    const double last_row = static_cast<double>(rows);
    if (!(x >= 1.0 && x <= last_col && y >= 1.0 && y <= last_row)) return false;
    const double c = x == last_col ? last_col - 1.0 : std::floor(x);
    const double r = y == last_row ? last_row - 1.0 : std::floor(y);
    place = {static_cast<std::int64_t>(r), static_cast<std::int64_t>(c), x - c, y - r};
    return true;
}

// A NaN by its bits: every exponent bit set, and a fraction that is not 0.
bool is_nan_pattern(std::uint64_t pattern) {
    const std::uint64_t exponent = 0x7ff0000000000000u, fraction = 0x000fffffffffffffu;
    return (pattern & exponent) == exponent && (pattern & fraction) != 0;
}

// ((wBL*I(r+1,c) + wTL*I(r,c)) + wTR*I(r,c+1)) + wBR*I(r+1,c+1), left to
// right. A pixel outside the image (the row above a one-row image, the column
// left of a one-column one) has no term at all; the others keep their order.
// A NaN sum is the first NaN pixel among the terms, in their order, with its
// quiet bit (the fraction's highest) set; the fill when no pixel is NaN.
double value_at(const Image &image, const Term (&terms)[4], double fill) {
    double sum = 0.0;
    bool first = true;
    bool found_nan = false;
    std::uint64_t first_nan = 0;
    for (const Term &term : terms) {
        if (!image.holds(term.r, term.c)) continue;
        const double pixel = image.at(term.r, term.c);
        const double product = term.weight * pixel;
        sum = first ? product : sum + product;
        first = false;
        if (!found_nan && is_nan_pattern(stackwarp::bits_of(pixel))) {
            found_nan = true;
            first_nan = stackwarp::bits_of(pixel) | 0x0008000000000000u;
        }
    }
    if (!std::isnan(sum)) return sum;
    return found_nan ? stackwarp::double_of(first_nan) : fill;
}

}  // namespace

void plain_sample_stack_bilinear(const double *image_data, const double *x_coords, const double *y_coords,
                                 double *output, std::int32_t point_count, std::int32_t rows,
                                 std::int32_t cols, std::int32_t image_count, double fill) {
    const std::int64_t points = point_count;
    const std::int64_t plane = static_cast<std::int64_t>(rows) * cols;
    for (std::int64_t p = 0; p < points; ++p) {
        Place place;
        if (!place_of(x_coords[p], y_coords[p], rows, cols, place)) {
            for (std::int64_t k = 0; k < image_count; ++k) output[p + points * k] = fill;
            continue;
        }
        const double fx = place.fx, fy = place.fy;
        const double q = fx * fy;
        const double top_left = ((1.0 + q) - fy) - fx;
        const double bottom_left = fy - q;
        const double top_right = fx - q;
        const double bottom_right = q;
        const std::int64_t r = place.r, c = place.c;
        const Term terms[4] = {{bottom_left, r + 1, c}, {top_left, r, c}, {top_right, r, c + 1},
                               {bottom_right, r + 1, c + 1}};
        for (std::int64_t k = 0; k < image_count; ++k) {
            const Image image{image_data + plane * k, rows, cols};
            output[p + points * k] = value_at(image, terms, fill);
        }
    }
}
