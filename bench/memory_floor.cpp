#include "memory_floor.h"

#include <algorithm>
#include <cstring>

double stream_memory_floor(const double *const *inputs, const std::size_t *input_counts, int input_number,
                           double *output, std::size_t output_count) {
    std::size_t written = 0;
    double sum0 = 0.0, sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
    for (int i = 0; i < input_number; ++i) {
        const double *in = inputs[i];
        const std::size_t count = input_counts[i];
        // The part of this input that still has room in the output is
        // copied there; the rest is only read.
        const std::size_t copied = std::min(count, output_count - written);
        std::memcpy(output + written, in, copied * sizeof(double));
        written += copied;
        std::size_t j = copied;
        for (; j + 4 <= count; j += 4) {
            sum0 += in[j];
            sum1 += in[j + 1];
            sum2 += in[j + 2];
            sum3 += in[j + 3];
        }
        for (; j < count; ++j) sum0 += in[j];
    }
    // Output beyond the inputs' size (never the case in these workloads) is
    // written once too.
    std::fill(output + written, output + output_count, 0.0);
    return (sum0 + sum1) + (sum2 + sum3);
}
