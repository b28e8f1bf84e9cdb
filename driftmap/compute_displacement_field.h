// The displacement field of a three-channel image: for every pixel outside a
// frame 5 pixels wide, the mean offset of its eight neighbours, each weighted
// by exp(squared channel distance / sigma) and normalised over the 3 x 3
// block with the centre counting 1.
#ifndef STACKWARP_DRIFTMAP_COMPUTE_DISPLACEMENT_FIELD_H
#define STACKWARP_DRIFTMAP_COMPUTE_DISPLACEMENT_FIELD_H

#include <cstddef>
#include <cstdint>

// The doubles of scratch memory that compute_displacement_field needs for an
// image of rows x cols pixels: the weights of the edges around one column, a
// few per row; 0 when the image has no interior pixel, as the kernel then does
// nothing. SIZE_MAX when the count does not fit a size_t, which no allocator
// grants.
std::size_t displacement_scratch_doubles(std::int32_t rows, std::int32_t cols) noexcept;

// features: rows x cols x 3 doubles, column-major, channel after channel;
//           channel k of pixel (r, c) at r + rows * (c + cols * k); not read,
//           and may be null, when the image has no interior pixel.
// sigma: divisor of the squared distance in the exponent, used as it is:
//        negative favours the closest neighbours, positive the farthest.
// column_displacement, row_displacement: rows x cols doubles, element (r, c)
//        at r + rows * c. Only rows 5 .. rows - 6 and columns 5 .. cols - 6
//        are written; the frame keeps what the caller put there, and with
//        rows <= 10 or cols <= 10 nothing is written at all.
// scratch: displacement_scratch_doubles(rows, cols) doubles of the caller's, whose
//        contents do not matter; null when that count is 0.
// Nothing is checked: NaN and infinities take their course through IEEE
// arithmetic.
void compute_displacement_field(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                double *column_displacement, double *row_displacement, double *scratch) noexcept;

#endif
