// The memory floor of a workload: one streaming pass over the bytes that any
// implementation must touch, every input read once and the output written
// once, on one thread.
#ifndef STACKWARP_BENCH_MEMORY_FLOOR_H
#define STACKWARP_BENCH_MEMORY_FLOOR_H

#include <cstddef>

// Writes output_count doubles, copied from the inputs taken one after the
// other, and reads whatever of the inputs the copy did not (summed, so the
// reads are not optimised away). Returns the sum.
double stream_memory_floor(const double *const *inputs, const std::size_t *input_counts, int input_number,
                           double *output, std::size_t output_count);

#endif
