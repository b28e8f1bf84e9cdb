// The displacement kernel as it was first written: pixel by pixel, eight
// exponentials each. Kept unchanged as the benchmarks' baseline and as the
// reference that every fast path of compute_displacement_field must match
// bit for bit.
#ifndef STACKWARP_BENCH_PLAIN_COMPUTE_DISPLACEMENT_FIELD_H
#define STACKWARP_BENCH_PLAIN_COMPUTE_DISPLACEMENT_FIELD_H

#include <cstdint>

// Same contract as compute_displacement_field.
void plain_compute_displacement_field(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                      double *column_displacement, double *row_displacement);

#endif
