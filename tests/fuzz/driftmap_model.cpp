#include "driftmap_model.h"

#include <cmath>

#include "refusal_table.h"

namespace fuzz {
namespace {

using test_host::ClassId;

// A generated call is no row of the table of refused calls, but the model
// works out which of its checks the call fails, and the table words it.
DriftmapOutcome refused(const char *name) {
    DriftmapOutcome outcome;
    outcome.message = refusals::table_message("driftmap", name);
    return outcome;
}

// The host's scalar read of an input, or nothing for one that has no value:
// an empty array, or one that is neither numeric, logical nor character.
std::optional<double> scalar_read(const GeneratedArray &input) {
    const ClassId id = input.class_id;
    const bool readable = test_host::is_numeric_class(id) || id == ClassId::Logical || id == ClassId::Char;
    if (input.elements == 0 || !readable) return std::nullopt;
    const std::vector<double> &real = test_host::data_of(const_cast<mxArray *>(input.array));
    if (input.sparse) {
        const std::vector<double> &imag = test_host::imag_of(const_cast<mxArray *>(input.array));
        for (std::size_t i = 0; i < real.size(); ++i) {
            if (real[i] != 0.0 || (input.complex && imag[i] != 0.0)) return real[i];
        }
        return 0.0;
    }
    return real[0];
}

// A size input's count: its value truncated toward zero; -1 when it has no
// value, is not finite, negative after truncation or beyond 2^31 - 1.
std::int64_t size_of(const GeneratedArray &input) {
    const std::optional<double> read = scalar_read(input);
    if (!read) return -1;
    const double value = std::trunc(*read);
    // NaN fails both comparisons.
    if (!(value >= 0.0 && value <= 2147483647.0)) return -1;
    return static_cast<std::int64_t>(value);
}

}  // namespace

DriftmapOutcome predict_driftmap(int nlhs, const std::vector<GeneratedArray> &inputs) {
    if (nlhs > 2) return refused("outputs");
    if (inputs.size() != 5) return refused("inputs");
    const GeneratedArray &features = inputs[0];
    if (features.class_id != ClassId::Double || features.sparse || features.complex) return refused("features class");
    // M is read and checked before N is looked at.
    const std::int64_t rows = size_of(inputs[1]);
    if (rows < 0) return refused("sizes");
    const std::int64_t cols = size_of(inputs[2]);
    if (cols < 0) return refused("sizes");
    if (features.elements < 3 * static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols)) {
        return refused("features count");
    }
    // sigma is input 5's value as the host reads it, whatever its shape.
    const std::optional<double> sigma = scalar_read(inputs[4]);
    if (!sigma) return refused("sigma");
    DriftmapOutcome outcome;
    outcome.rows = rows;
    outcome.cols = cols;
    outcome.sigma = *sigma;
    return outcome;
}

}  // namespace fuzz
