// The sampler written straight from its documented arithmetic (docs/exactness.md),
// one point at a time, sharing no code with the kernel: the
// reference that every path of sample_stack_bilinear must match bit for bit,
// and the benchmarks' baseline.
#ifndef STACKWARP_REFERENCE_PLAIN_SAMPLE_STACK_BILINEAR_H
#define STACKWARP_REFERENCE_PLAIN_SAMPLE_STACK_BILINEAR_H

#include <cstdint>

// Same contract as sample_stack_bilinear: writes every one of the
// point_count x image_count outputs, fill for points outside.
void plain_sample_stack_bilinear(const double *image_data, const double *x_coords, const double *y_coords,
                                 double *output, std::int32_t point_count, std::int32_t rows,
                                 std::int32_t cols, std::int32_t image_count, double fill);

#endif
