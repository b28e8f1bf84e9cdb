// libFuzzer target: driftmap's mexFunction through the in-process test host,
// on calls that the fuzzer's bytes describe (see generated_call.h; M, N and
// sigma are read before Features, whose shape is then often M x N x 3 or
// just off it). Besides what the sanitizers catch, each call is held to what
// the plug-in promises: a refused call raises the message of its first
// failed check and leaves no trace; an accepted call creates its two M x N
// fields, writes their frame 5 pixels wide as +0.0 (the kernel never touches
// it), gives every interior element the value of the kernel's plain form
// (tests/reference/), fills the second output slot only when two outputs are
// asked for, and frees what it took. Every other path of the kernel that the CPU has is held to the same
// plain form on every accepted call, whichever path mexFunction took.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "call_checks.h"
#include "compute_displacement_field.h"
#include "compute_displacement_field_paths.h"
#include "double_bits.h"
#include "driftmap_model.h"
#include "generated_call.h"
#include "kernel_dispatch.h"
#include "mex_host.h"
#include "plain_compute_displacement_field.h"
#include "test_host.h"

namespace {

using fuzz::GeneratedArray;

// Fields larger than this are not made: the test host would have to hold them.
constexpr std::int64_t kMaxFieldElements = std::int64_t{1} << 16;

// Where each input comes from in the bytes: M, N and sigma first.
constexpr int kDecodeOrder[] = {1, 2, 4, 3, 5, 0};

bool in_frame(std::int64_t r, std::int64_t c, std::int64_t rows, std::int64_t cols) {
    return r < fuzz::kDriftmapFrame || r >= rows - fuzz::kDriftmapFrame || c < fuzz::kDriftmapFrame ||
           c >= cols - fuzz::kDriftmapFrame;
}

// A broken promise at one element of a field. The message is made only
// here: built for every element, it took most of each execution's time.
[[noreturn]] void fail_at(const char *what, bool column, std::int64_t r, std::int64_t c, const std::string &path) {
    fuzz::fail(std::string(what) + (column ? "column displacement" : "row displacement") + " (" + path + ") at row " +
               std::to_string(r) + ", column " + std::to_string(c));
}

// Every element of one field: the frame +0.0 where the plug-in wrote it, or
// still the marker where a kernel's path alone ran; every interior element
// the plain form's bits, NaNs included.
enum class Frame { zeros, untouched };
void check_values(const double *values, const std::vector<double> &plain, const fuzz::DriftmapOutcome &outcome,
                  bool column, const std::string &path, Frame frame) {
    for (std::int64_t c = 0; c < outcome.cols; ++c) {
        for (std::int64_t r = 0; r < outcome.rows; ++r) {
            const double got = values[r + outcome.rows * c];
            if (in_frame(r, c, outcome.rows, outcome.cols)) {
                if (frame == Frame::untouched && !unwritten::is_unwritten(got)) {
                    fail_at("the frame was written: ", column, r, c, path);
                }
                if (frame == Frame::zeros && double_bits::bits(got) != 0) {
                    fail_at("the frame is not +0.0: ", column, r, c, path);
                }
                continue;
            }
            const double want = plain[r + outcome.rows * c];
            if (unwritten::is_unwritten(got)) fail_at("an interior element was never written: ", column, r, c, path);
            if (double_bits::bits(got) != double_bits::bits(want)) {
                fail_at("value differs from the plain form: ", column, r, c, path);
            }
        }
    }
}

void check_field(mxArray *field, const std::vector<double> &plain, const fuzz::DriftmapOutcome &outcome,
                 bool column) {
    const char *which = column ? "column displacement" : "row displacement";
    fuzz::require(test_host::class_of(field) == test_host::ClassId::Double && !test_host::is_complex(field),
                  std::string(which) + " is not real double");
    const std::vector<std::size_t> dims = {static_cast<std::size_t>(outcome.rows), static_cast<std::size_t>(outcome.cols)};
    fuzz::require(test_host::dims_of(field) == dims, std::string(which) + " is not M x N");
    const std::vector<double> &values = test_host::data_of(field);
    if (values.empty()) return;  // 0 x N may have a huge N
    check_values(values.data(), plain, outcome, column, "mexFunction", Frame::zeros);
}

void check_fields(const test_host::CallResult &result, int nlhs, const fuzz::DriftmapOutcome &outcome,
                  const GeneratedArray &features) {
    fuzz::check_accepted(result);
    // Both fields are made, the row field also when it is not returned.
    const std::vector<mxArray *> made = test_host::created_arrays();
    fuzz::require(made.size() == 2, "not two fields made");
    fuzz::require(result.slots[0] == made[0], "the column displacement is not in the first slot");
    if (nlhs >= 2) {
        fuzz::require(result.slots[1] == made[1], "the row displacement is not in the second slot");
    } else {
        fuzz::require(result.slots.size() == 1, "a slot was added");
    }
    // The plain form's fields, on the interior (its frame keeps the marker);
    // none for a 0 x N call, whose N may be huge.
    const std::size_t elements = static_cast<std::size_t>(outcome.rows * outcome.cols);
    const auto rows = static_cast<std::int32_t>(outcome.rows), cols = static_cast<std::int32_t>(outcome.cols);
    std::vector<double> plain_column(elements, unwritten::marker()), plain_row(elements, unwritten::marker());
    if (elements > 0) {
        const double *data = test_host::data_of(const_cast<mxArray *>(features.array)).data();
        plain_compute_displacement_field(data, rows, cols, outcome.sigma, plain_column.data(), plain_row.data());
    }
    check_field(made[0], plain_column, outcome, true);
    check_field(made[1], plain_row, outcome, false);

    // mexFunction takes the widest path that the CPU has; the narrower ones,
    // which other CPUs take, are held to the same plain form on the same
    // Features (through the same guarded copy when that is on).
    if (elements == 0) return;
    std::vector<double> scratch(displacement_scratch_doubles(rows, cols));
    for (int path = static_cast<int>(stackwarp::VectorPath::scalar);
         path < static_cast<int>(stackwarp::dispatched_path()); ++path) {
        const auto narrower = static_cast<stackwarp::VectorPath>(path);
        std::vector<double> column(elements, unwritten::marker()), row(elements, unwritten::marker());
        stackwarp::run_path<stackwarp::displacement::DisplacementPaths>(narrower, mxGetPr(features.array), rows, cols,
                                                                        outcome.sigma, column.data(), row.data(),
                                                                        scratch.data());
        const std::string name = std::string(stackwarp::path_name(narrower)) + " path";
        check_values(column.data(), plain_column, outcome, true, name, Frame::untouched);
        check_values(row.data(), plain_row, outcome, false, name, Frame::untouched);
    }
}

// Whether the call can be made faithfully. M, N and sigma must have data
// when they have elements: no host holds such a large scalar input, and the
// test host would read 0 from it.
bool scalars_backed(const std::vector<GeneratedArray> &inputs) {
    for (std::size_t i : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
        if (i < inputs.size() && !inputs[i].backed) return false;
    }
    return true;
}

// An accepted call reads Features and makes two M x N fields.
bool can_run(const fuzz::DriftmapOutcome &outcome, const std::vector<GeneratedArray> &inputs) {
    if (outcome.message) return true;
    if (outcome.rows * outcome.cols > kMaxFieldElements) return false;
    return inputs[0].backed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    test_host::reset();
    fuzz::ByteReader bytes(data, size);
    const int nlhs = fuzz::take_output_count(bytes);
    const int nrhs = fuzz::take_input_count(bytes, 5);
    fuzz::take_host_nan(bytes);  // driftmap never asks for it; the byte keeps the encoding shared
    const bool guarded = bytes.byte() & 1;

    std::vector<GeneratedArray> inputs(static_cast<std::size_t>(nrhs));
    std::vector<std::size_t> image_shape;
    for (int position : kDecodeOrder) {
        if (position >= nrhs) continue;
        if (position == 0) {
            // M x N x 3 when M and N are small sizes, as the first two inputs' values truncate.
            std::vector<std::size_t> *suggested = nullptr;
            if (nrhs >= 3 && inputs[1].backed && inputs[2].backed && inputs[1].elements > 0 && inputs[2].elements > 0) {
                const double m = std::trunc(test_host::data_of(const_cast<mxArray *>(inputs[1].array))[0]);
                const double n = std::trunc(test_host::data_of(const_cast<mxArray *>(inputs[2].array))[0]);
                if (m >= 0 && m <= 64 && n >= 0 && n <= 64) {
                    image_shape = {static_cast<std::size_t>(m), static_cast<std::size_t>(n), 3};
                    suggested = &image_shape;
                }
            }
            inputs[0] = fuzz::take_array(bytes, 4.0, suggested);
        } else {
            // Sizes around the 11 at which a first pixel lies inside the frame;
            // sigma around 1.
            const double edge = position == 4 ? 1.0 : 13.0;
            inputs[static_cast<std::size_t>(position)] = fuzz::take_array(bytes, edge, nullptr);
        }
    }
    for (int extra = 6; extra < nrhs; ++extra) {
        inputs[static_cast<std::size_t>(extra)] = fuzz::take_array(bytes, 4.0, nullptr);
    }

    if (!scalars_backed(inputs)) {
        test_host::reset();
        return -1;  // not worth keeping in the corpus
    }
    const fuzz::DriftmapOutcome outcome = fuzz::predict_driftmap(nlhs, inputs);
    if (!can_run(outcome, inputs)) {
        test_host::reset();
        return -1;
    }

    const test_host::CallResult result = fuzz::call_with_inputs(mexFunction, nlhs, inputs, guarded);

    if (outcome.message) {
        fuzz::check_refused(result, *outcome.message, inputs);
    } else {
        check_fields(result, nlhs, outcome, inputs[0]);
    }
    test_host::reset();
    return 0;
}
