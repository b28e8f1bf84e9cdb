// Output_images = bilistack(Input_images, X, Y)
//
// Checks the call, shapes the result after X and the stack, and hands the
// host's buffers to the sampler. Every check comes before any allocation, so
// a refused call creates nothing and leaves nothing to free.
#include <cstdint>

#include "mex_host.h"
#include "refusal.h"
#include "sample_stack_bilinear.h"

namespace {

using stackwarp::Refusal;
using stackwarp::refuse;

const Refusal kTooManyOutputs = {
    "bilistack:tooManyOutputs",
    "Wrong number of output parameters, usage:  Output_images = bilistack(Input_images, X, Y)"};
const Refusal kWrongInputCount = {
    "bilistack:wrongInputCount",
    "Wrong number of input parameters, usage:  Output_images = bilistack(Input_images, X, Y)"};
const Refusal kNotDouble = {"bilistack:notDouble", "bilistack: Input arguments must be double."};
const Refusal kSizeMismatch = {"bilistack:sizeMismatch", "Inputs X, Y must have the same size"};
const Refusal kSparse = {"bilistack:sparseInput", "bilistack: Input arguments must be full (not sparse)."};
const Refusal kComplex = {"bilistack:complexInput", "bilistack: Input arguments must be real."};
const Refusal kTooLarge = {
    "bilistack:tooLarge",
    "bilistack: Inputs are too large (more than 2147483647 points or pixels along one size)."};
const Refusal kOutOfMemory = {"bilistack:outOfMemory", "bilistack: Out of memory for the output's size vector."};

constexpr std::uint64_t kInt32Max = 2147483647u;

// The number of images of a stack whose sizes each fit 32 bits: the product
// of its sizes from the third on, 0 when any of them is 0, whatever the sizes
// around it. A count beyond the 32-bit range is given as kInt32Max + 1, so
// the product never wraps.
std::uint64_t count_images(int ndim, const size_t *dims) {
    for (int i = 2; i < ndim; ++i) {
        if (dims[i] == 0) return 0;
    }
    std::uint64_t count = 1;
    for (int i = 2; i < ndim; ++i) {
        // Both factors are at most 2^31 - 1 here, so the product cannot wrap.
        count *= dims[i];
        if (count > kInt32Max) return kInt32Max + 1;
    }
    return count;
}

// Every count that reaches the sampler or the output's size vector as a
// 32-bit integer: the sizes of X, their product, each size of the stack and
// the number of images. On success the number of images is stored.
bool fits_int32_sizes(const mxArray *images, const mxArray *x, int &image_count) {
    const std::uint64_t x_rows = mxGetM(x);
    const std::uint64_t x_cols = mxGetN(x);
    if (x_rows > kInt32Max || x_cols > kInt32Max || x_rows * x_cols > kInt32Max) return false;

    const int ndim = mxGetNumberOfDimensions_700(images);
    const size_t *dims = mxGetDimensions_730(images);
    for (int i = 0; i < ndim; ++i) {
        if (dims[i] > kInt32Max) return false;
    }
    const std::uint64_t count = count_images(ndim, dims);
    if (count > kInt32Max) return false;
    image_count = static_cast<int>(count);
    return true;
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nlhs > 1) refuse(kTooManyOutputs);
    if (nrhs != 3) refuse(kWrongInputCount);

    const mxArray *images = prhs[0];
    const mxArray *x = prhs[1];
    const mxArray *y = prhs[2];
    if (!mxIsDouble(images) || !mxIsDouble(x) || !mxIsDouble(y)) refuse(kNotDouble);
    if (mxGetNumberOfDimensions_700(x) != mxGetNumberOfDimensions_700(y)) refuse(kSizeMismatch);
    if (mxGetNumberOfElements(x) != mxGetNumberOfElements(y)) refuse(kSizeMismatch);
    // A sparse array's data is not a dense column-major buffer, and a complex
    // one would be sampled as its real part alone.
    if (mxIsSparse(images) || mxIsSparse(x) || mxIsSparse(y)) refuse(kSparse);
    if (mxIsComplex(images) || mxIsComplex(x) || mxIsComplex(y)) refuse(kComplex);
    int image_count = 0;
    if (!fits_int32_sizes(images, x, image_count)) refuse(kTooLarge);

    const int x_rows = static_cast<int>(mxGetM(x));
    const int x_cols = static_cast<int>(mxGetN(x));
    const int ndim = mxGetNumberOfDimensions_700(images);
    const int *image_dims = mxGetDimensions_700(images);

    // The output keeps the stack's dimension count: X's rows and columns,
    // then every size of the stack from the third on, whose product is the
    // number of images sampled.
    // A host may give no memory rather than end the call itself; nothing has
    // been created yet, so the refusal leaves nothing behind.
    int *output_dims = static_cast<int *>(mxCalloc(static_cast<size_t>(ndim), sizeof(int)));
    if (output_dims == nullptr) refuse(kOutOfMemory);
    output_dims[0] = x_rows;
    output_dims[1] = x_cols;
    for (int i = 2; i < ndim; ++i) output_dims[i] = image_dims[i];
    // The sampler writes every value, so the host need not fill the array first.
    plhs[0] = stackwarp_create_output_array(ndim, output_dims);

    const int rows = image_dims[0];
    const int cols = image_dims[1];
    // With no points or no images nothing is sampled, and the inputs' data
    // is not asked for: a host may have to make it first (Octave a range's),
    // which can take longer than the call, or more memory than there is.
    const int point_count = x_rows * x_cols;
    const bool samples = point_count > 0 && image_count > 0;
    const double *image_data = samples ? mxGetPr(images) : nullptr;
    const double *x_data = samples ? mxGetPr(x) : nullptr;
    const double *y_data = samples ? mxGetPr(y) : nullptr;
    double *output = mxGetPr(plhs[0]);
    // Points outside get the host's own NaN.
    const double fill = mxGetNaN();
    sample_stack_bilinear(image_data, x_data, y_data, output, point_count, rows, cols, image_count, fill);

    mxFree(output_dims);
}
