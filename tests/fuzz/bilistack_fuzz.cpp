// libFuzzer target: bilistack's mexFunction through the in-process test host,
// on calls that the fuzzer's bytes describe (see generated_call.h). Besides
// what the sanitizers catch, each call is held to what the plug-in promises:
// a refused call raises the message of its first failed check and leaves no
// trace; an accepted call gives the output's shape, writes every element
// once with the value of the sampler's plain form (tests/reference/), and
// frees what it took. Every other path of the sampler that the CPU has is
// held to the same plain form on every accepted call, whichever path
// mexFunction took.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bilistack_model.h"
#include "call_checks.h"
#include "double_bits.h"
#include "generated_call.h"
#include "kernel_dispatch.h"
#include "mex_host.h"
#include "plain_sample_stack_bilinear.h"
#include "sample_stack_bilinear_paths.h"
#include "test_host.h"

namespace {

using fuzz::GeneratedArray;

// Outputs larger than this are not made: the test host would have to hold them.
constexpr std::uint64_t kMaxOutputElements = std::uint64_t{1} << 16;

// A coordinate's edge: the stack's column count for X, its row count for Y.
double edge_of(const std::vector<GeneratedArray> &inputs, std::size_t dim) {
    return inputs.empty() ? 4.0 : static_cast<double>(inputs[0].dims[dim]);
}

// Whether the call can be made faithfully. An accepted call with points and
// images works on the data of all three inputs (it may form addresses in the
// stack even where no point falls inside), so none of them may be an array
// that has sizes but no data: a real host always gives one.
bool can_run(const fuzz::BilistackOutcome &outcome, const std::vector<GeneratedArray> &inputs) {
    if (outcome.message) return true;
    if (outcome.points * outcome.images > kMaxOutputElements) return false;
    if (outcome.points == 0 || outcome.images == 0) return true;
    return inputs[0].backed && inputs[1].backed && inputs[2].backed;
}

// A broken promise at one element. The message is made only here: built for
// every element, it took most of each execution's time.
[[noreturn]] void fail_at(const char *what, std::uint64_t p, std::uint64_t k, const std::string &path) {
    fuzz::fail(std::string(what) + " at point " + std::to_string(p) + ", image " + std::to_string(k) + " (" + path +
               ")");
}

// Every element of one sampling's output against the plain form's, which
// was run with the marker as its fill: the fill where the plain form left the
// marker (no result is that signalling NaN, so the point is outside), the
// plain form's bits elsewhere, NaN payloads included, never the marker.
void check_samples(const double *out, const std::vector<double> &plain, const fuzz::BilistackOutcome &outcome,
                   double fill, const std::string &path) {
    const std::uint64_t points = outcome.points;
    for (std::uint64_t p = 0; p < points; ++p) {
        for (std::uint64_t k = 0; k < outcome.images; ++k) {
            const double got = out[p + points * k];
            const double expected = plain[p + points * k];
            if (unwritten::is_unwritten(got)) fail_at("an output element was never written", p, k, path);
            if (unwritten::is_unwritten(expected)) {
                if (double_bits::bits(got) != double_bits::bits(fill)) {
                    fail_at("a point outside did not get the fill", p, k, path);
                }
                continue;
            }
            if (double_bits::bits(got) != double_bits::bits(expected)) {
                fail_at("value differs from the plain form", p, k, path);
            }
        }
    }
}

void check_output(const test_host::CallResult &result, const fuzz::BilistackOutcome &outcome,
                  const std::vector<GeneratedArray> &inputs, double fill) {
    fuzz::check_accepted(result);
    mxArray *output = result.slots[0];
    fuzz::require(output != nullptr, "no output in the first slot");
    for (std::size_t i = 1; i < result.slots.size(); ++i) fuzz::require(result.slots[i] == nullptr, "a second slot filled");
    fuzz::require(test_host::class_of(output) == test_host::ClassId::Double && !test_host::is_complex(output),
                  "the output is not real double");
    fuzz::require(test_host::dims_of(output) == outcome.output_dims, "the output has the wrong sizes");

    const std::vector<double> &out = test_host::data_of(output);
    fuzz::require(out.size() == outcome.points * outcome.images, "the output has the wrong element count");
    if (outcome.points == 0 || outcome.images == 0) return;
    const auto points = static_cast<std::int32_t>(outcome.points);
    const auto rows = static_cast<std::int32_t>(outcome.rows), cols = static_cast<std::int32_t>(outcome.cols);
    const auto images = static_cast<std::int32_t>(outcome.images);
    const double *stack = test_host::data_of(const_cast<mxArray *>(inputs[0].array)).data();
    const double *x = test_host::data_of(const_cast<mxArray *>(inputs[1].array)).data();
    const double *y = test_host::data_of(const_cast<mxArray *>(inputs[2].array)).data();
    std::vector<double> plain(out.size());
    plain_sample_stack_bilinear(stack, x, y, plain.data(), points, rows, cols, images, unwritten::marker());
    check_samples(out.data(), plain, outcome, fill, "mexFunction");

    // mexFunction takes the widest path that the CPU has; the narrower ones,
    // which other CPUs take, are held to the same plain form on the same
    // inputs (through the same guarded copies when those are on).
    for (int path = static_cast<int>(stackwarp::VectorPath::scalar);
         path < static_cast<int>(stackwarp::dispatched_path()); ++path) {
        const auto narrower = static_cast<stackwarp::VectorPath>(path);
        std::vector<double> other(out.size(), unwritten::marker());
        stackwarp::run_path<stackwarp::bilinear::SamplerPaths>(narrower, mxGetPr(inputs[0].array),
                                                               mxGetPr(inputs[1].array), mxGetPr(inputs[2].array),
                                                               other.data(), points, rows, cols, images, fill);
        check_samples(other.data(), plain, outcome, fill, std::string(stackwarp::path_name(narrower)) + " path");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    test_host::reset();
    fuzz::ByteReader bytes(data, size);
    const int nlhs = fuzz::take_output_count(bytes);
    const int nrhs = fuzz::take_input_count(bytes, 3);
    const double fill = fuzz::take_host_nan(bytes);
    const bool guarded = bytes.byte() & 1;

    std::vector<GeneratedArray> inputs;
    for (int i = 0; i < nrhs; ++i) {
        const double edge = i == 1 ? edge_of(inputs, 1) : i == 2 ? edge_of(inputs, 0) : 4.0;
        const std::vector<std::size_t> *suggested = i == 2 ? &inputs[1].dims : i == 0 ? nullptr : &inputs[0].dims;
        inputs.push_back(fuzz::take_array(bytes, edge, suggested));
    }

    const fuzz::BilistackOutcome outcome = fuzz::predict_bilistack(nlhs, inputs);
    if (!can_run(outcome, inputs)) {
        test_host::reset();
        return -1;  // not worth keeping in the corpus
    }

    test_host::set_nan_value(fill);
    const test_host::CallResult result = fuzz::call_with_inputs(mexFunction, nlhs, inputs, guarded);

    if (outcome.message) {
        fuzz::check_refused(result, *outcome.message, inputs);
    } else {
        check_output(result, outcome, inputs, fill);
    }
    test_host::reset();
    return 0;
}
