// What a call of bilistack must give, worked out from the description of its
// inputs alone, independently of the plug-in's code: the message of the
// first check that fails and its identifier (as tests/refusals/bilistack.txt words them), or the
// shape of the output. Its elements are the plain form's
// (tests/reference/).
#ifndef STACKWARP_TESTS_FUZZ_BILISTACK_MODEL_H
#define STACKWARP_TESTS_FUZZ_BILISTACK_MODEL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generated_call.h"
#include "refusal_table.h"

namespace fuzz {

struct BilistackOutcome {
    std::optional<refusals::Message> message;  // set when the call is refused
    std::vector<std::size_t> output_dims; // as the host reports them
    std::uint64_t points = 0;             // P
    std::uint64_t images = 0;             // K
    std::int64_t rows = 0, cols = 0;      // of the stack
};

BilistackOutcome predict_bilistack(int nlhs, const std::vector<GeneratedArray> &inputs);

}  // namespace fuzz

#endif
