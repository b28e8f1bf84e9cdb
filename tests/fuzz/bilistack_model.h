// What a call of bilistack must give, worked out from the description of its
// inputs alone, independently of the plug-in's code: the message of the
// first check that fails, or the shape of the output and each element.
#ifndef STACKWARP_TESTS_FUZZ_BILISTACK_MODEL_H
#define STACKWARP_TESTS_FUZZ_BILISTACK_MODEL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generated_call.h"

namespace fuzz {

struct BilistackOutcome {
    std::optional<std::string> message;   // set when the call is refused
    std::vector<std::size_t> output_dims; // as the host reports them
    std::uint64_t points = 0;             // P
    std::uint64_t images = 0;             // K
    std::int64_t rows = 0, cols = 0;      // of the stack
};

BilistackOutcome predict_bilistack(int nlhs, const std::vector<GeneratedArray> &inputs);

// Whether (x, y) lies on the image: 1 <= x <= cols and 1 <= y <= rows.
bool bilistack_point_inside(double x, double y, std::int64_t rows, std::int64_t cols);

// The value of image k of the stack at an inside point (x, y). The weights
// and the sum are formed in the grouping docs/exactness.md gives; a pixel of the cell
// that lies outside a one-row or one-column image is left out of the sum.
double bilistack_reference_value(const double *stack, std::int64_t rows, std::int64_t cols, std::int64_t k,
                                 double x, double y);

}  // namespace fuzz

#endif
