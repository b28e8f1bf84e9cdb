// [Dx, Dy] = driftmap(Features, M, N, Unused, sigma)
//
// Checks the call, creates the two M x N outputs and hands the host's buffers
// to the kernel. An unchecked call would let the kernel read past Features or
// write past an output slot, so every call that could is refused, and every
// check comes before any input's data is asked for and before anything is
// created.
#include <cstddef>
#include <cstdint>

#include "compute_displacement_field.h"
#include "mex_host.h"
#include "refusal.h"
#include "truncate_to_int32.h"

namespace {

using stackwarp::Refusal;
using stackwarp::refuse;

const Refusal kTooManyOutputs = {
    "driftmap:tooManyOutputs",
    "Wrong number of output parameters, usage:  [Dx, Dy] = driftmap(Features, M, N, Unused, sigma)"};
const Refusal kWrongInputCount = {
    "driftmap:wrongInputCount",
    "Wrong number of input parameters, usage:  [Dx, Dy] = driftmap(Features, M, N, Unused, sigma)"};
const Refusal kFeaturesNotFullRealDouble = {"driftmap:featuresNotFullRealDouble",
                                            "driftmap: Features must be a full real double array."};
const Refusal kInvalidSize = {"driftmap:invalidSize", "driftmap: M and N must be finite non-negative sizes."};
const Refusal kFeaturesTooShort = {"driftmap:featuresTooShort",
                                   "driftmap: Features must hold at least 3*M*N elements."};
const Refusal kInvalidSigma = {"driftmap:invalidSigma", "driftmap: sigma must be a number."};
const Refusal kOutOfMemory = {"driftmap:outOfMemory", "driftmap: Out of memory for the edge weights of one column."};

// Whether the host's scalar read gives the input a value: a numeric, logical
// or character array with at least one element. Any other input (empty, a
// cell, a struct, a function handle) is refused here, in words of our own,
// rather than by the host's read in its own (an empty sparse array it would
// even read as 0).
bool has_scalar_value(const mxArray *input) {
    return mxGetNumberOfElements(input) > 0 && (mxIsNumeric(input) || mxIsLogical(input) || mxIsChar(input));
}

// A size input's value truncated toward zero, or -1 when it has no value or
// its truncation is negative or does not fit 32 bits (which the conversion
// reports as INT32_MIN). -0.5 truncates to 0 and is a valid size.
std::int32_t read_size(const mxArray *size) {
    if (!has_scalar_value(size)) return -1;
    const std::int32_t value = stackwarp::truncate_to_int32(mxGetScalar(size));
    return value < 0 ? -1 : value;
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nlhs > 2) refuse(kTooManyOutputs);
    if (nrhs != 5) refuse(kWrongInputCount);

    const mxArray *features = prhs[0];
    // A sparse array's data is no column-major image, and a complex one
    // would be read as its real part alone.
    if (!mxIsDouble(features) || mxIsSparse(features) || mxIsComplex(features)) refuse(kFeaturesNotFullRealDouble);

    const std::int32_t rows = read_size(prhs[1]);
    if (rows < 0) refuse(kInvalidSize);
    const std::int32_t cols = read_size(prhs[2]);
    if (cols < 0) refuse(kInvalidSize);

    // Both sizes are below 2^31, so 3 * rows * cols stays below 2^64.
    const std::uint64_t needed = 3u * static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
    if (static_cast<std::uint64_t>(mxGetNumberOfElements(features)) < needed) refuse(kFeaturesTooShort);

    if (!has_scalar_value(prhs[4])) refuse(kInvalidSigma);
    const double sigma = mxGetScalar(prhs[4]);

    // The kernel keeps the edge weights around one column, a few times M
    // doubles, in memory from the host, which reclaims it should the call end
    // in an error. A host may give no memory rather than end the call itself;
    // nothing has been read or created yet, so the refusal leaves nothing
    // behind.
    const std::size_t scratch_doubles = displacement_scratch_doubles(rows, cols);
    double *scratch = nullptr;
    if (scratch_doubles > 0) {
        scratch = static_cast<double *>(mxCalloc(scratch_doubles, sizeof(double)));
        if (scratch == nullptr) refuse(kOutOfMemory);
    }

    // Only Features' data is used: its own shape is never consulted, and
    // anything beyond its first 3 * rows * cols elements is not read. With
    // no pixel inside the frame (no scratch needed) the kernel reads none,
    // and the data is not asked for: a host may have to make it first
    // (Octave a range's), which can take longer than the call. Every check
    // comes before it, so a refused call never waits for it.
    const double *feature_data = scratch_doubles > 0 ? mxGetPr(features) : nullptr;

    // Every element of both fields is written, the kernel's interior and the
    // frame around it, so the host need not fill them first.
    const int field_dims[2] = {rows, cols};
    plhs[0] = stackwarp_create_output_array(2, field_dims);
    double *column_displacement = mxGetPr(plhs[0]);
    // Both fields are always computed. The host has a second output slot only
    // when two outputs are asked for; otherwise the row field stays an
    // unreturned array, which the host reclaims when the call ends.
    mxArray *row_output = stackwarp_create_output_array(2, field_dims);
    if (nlhs >= 2) plhs[1] = row_output;
    double *row_displacement = mxGetPr(row_output);

    zero_displacement_frame(column_displacement, rows, cols);
    zero_displacement_frame(row_displacement, rows, cols);
    compute_displacement_field(feature_data, rows, cols, sigma, column_displacement, row_displacement, scratch);
    if (scratch != nullptr) mxFree(scratch);
}
