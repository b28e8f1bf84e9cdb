#include "bilistack_model.h"

#include "refusal_table.h"

namespace fuzz {
namespace {

using test_host::ClassId;

constexpr std::uint64_t kInt32Max = 2147483647;

std::uint64_t product(const std::vector<std::size_t> &dims, std::size_t from) {
    std::uint64_t n = 1;
    for (std::size_t i = from; i < dims.size(); ++i) n *= dims[i];
    return n;
}

// A generated call is no row of the table of refused calls, but the model
// works out which of its checks the call fails, and the table words it.
BilistackOutcome refused(const char *name) {
    BilistackOutcome outcome;
    outcome.message = refusals::table_message("bilistack", name);
    return outcome;
}

}  // namespace

BilistackOutcome predict_bilistack(int nlhs, const std::vector<GeneratedArray> &inputs) {
    if (nlhs > 1) return refused("outputs");
    if (inputs.size() != 3) return refused("inputs");
    const GeneratedArray &image = inputs[0], &x = inputs[1], &y = inputs[2];
    for (const GeneratedArray &input : inputs) {
        if (input.class_id != ClassId::Double) return refused("class");
    }
    if (x.dims.size() != y.dims.size() || x.elements != y.elements) return refused("size");
    for (const GeneratedArray &input : inputs) {
        if (input.sparse) return refused("sparse");
    }
    for (const GeneratedArray &input : inputs) {
        if (input.complex) return refused("complex");
    }

    const std::uint64_t x_rows = x.dims[0];
    const std::uint64_t x_cols = product(x.dims, 1);
    if (x_rows > kInt32Max || x_cols > kInt32Max || x_rows * x_cols > kInt32Max) return refused("too large");
    for (std::size_t d : image.dims) {
        if (d > kInt32Max) return refused("too large");
    }
    const std::uint64_t images = product(image.dims, 2);
    if (images > kInt32Max) return refused("too large");

    BilistackOutcome outcome;
    outcome.points = x_rows * x_cols;
    outcome.images = images;
    outcome.rows = static_cast<std::int64_t>(image.dims[0]);
    outcome.cols = static_cast<std::int64_t>(image.dims[1]);
    outcome.output_dims = {x_rows, x_cols};
    outcome.output_dims.insert(outcome.output_dims.end(), image.dims.begin() + 2, image.dims.end());
    while (outcome.output_dims.size() > 2 && outcome.output_dims.back() == 1) outcome.output_dims.pop_back();
    return outcome;
}

}  // namespace fuzz
