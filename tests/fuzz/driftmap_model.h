// What a call of driftmap must give, worked out from the description of its
// inputs alone, independently of the plug-in's code: the message of the
// first check that fails (as tests/refusals/driftmap.txt words it), or the
// two fields' sizes. Their values are the plain form's (tests/reference/).
#ifndef STACKWARP_TESTS_FUZZ_DRIFTMAP_MODEL_H
#define STACKWARP_TESTS_FUZZ_DRIFTMAP_MODEL_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generated_call.h"
#include "refusal_table.h"

namespace fuzz {

// The frame along each edge, which the kernels never write and the entry
// point writes as +0.0.
constexpr std::int64_t kDriftmapFrame = 5;

struct DriftmapOutcome {
    std::optional<refusals::Message> message;  // set when the plug-in refuses the call
    std::int64_t rows = 0, cols = 0;     // M and N
    double sigma = 0.0;
};

// M, N and sigma are read as Octave's mxGetScalar reads them, once driftmap
// has refused every input without a value (an empty array, a cell, a struct,
// a function handle): a sparse array gives its first nonzero element, 0 if
// none; any other array its first element.
DriftmapOutcome predict_driftmap(int nlhs, const std::vector<GeneratedArray> &inputs);

}  // namespace fuzz

#endif
