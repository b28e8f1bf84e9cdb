// Bilinear sampling of every image of a column-major stack at a set of
// 1-based points, with the host's NaN for points outside the image.
#ifndef STACKWARP_BILISTACK_SAMPLE_STACK_BILINEAR_H
#define STACKWARP_BILISTACK_SAMPLE_STACK_BILINEAR_H

#include <cstdint>

// image_data: rows x cols x image_count doubles, column-major, image after image.
// x_coords, y_coords: point_count column and row positions, 1-based.
// output: point_count x image_count doubles; point p of image k at p + point_count * k.
// Every output element is written exactly once. The fill value for points
// outside is asked of the host once, before anything else.
void sample_stack_bilinear(const double *image_data, const double *x_coords, const double *y_coords,
                           double *output, std::int32_t point_count, std::int32_t rows,
                           std::int32_t cols, std::int32_t image_count);

#endif
