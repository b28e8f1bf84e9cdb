// Output_images = bilistack(Input_images, X, Y)
//
// Checks the call, shapes the result after X and the stack, and hands the
// host's buffers to the sampler. Every check comes before any allocation, so
// a refused call creates nothing and leaves nothing to free.
#include <cstdint>

#include "mex_host.h"
#include "sample_stack_bilinear.h"

namespace {

const char kOutputCountMessage[] =
    "Wrong number of output parameters, usage:  Output_images = bilistack(Input_images, X, Y)";
const char kInputCountMessage[] =
    "Wrong number of input parameters, usage:  Output_images = bilistack(Input_images, X, Y)";
const char kClassMessage[] = "bilistack: Input arguments must be double.";
const char kSizeMessage[] = "Inputs X, Y must have the same size";
const char kSparseMessage[] = "bilistack: Input arguments must be full (not sparse).";
const char kComplexMessage[] = "bilistack: Input arguments must be real.";
const char kTooLargeMessage[] =
    "bilistack: Inputs are too large (more than 2147483647 points or pixels along one size).";
const char kOutOfMemoryMessage[] = "bilistack: Out of memory for the output's size vector.";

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
    if (nlhs > 1) mexErrMsgTxt(kOutputCountMessage);
    if (nrhs != 3) mexErrMsgTxt(kInputCountMessage);

    const mxArray *images = prhs[0];
    const mxArray *x = prhs[1];
    const mxArray *y = prhs[2];
    if (!mxIsDouble(images) || !mxIsDouble(x) || !mxIsDouble(y)) mexErrMsgTxt(kClassMessage);
    if (mxGetNumberOfDimensions_700(x) != mxGetNumberOfDimensions_700(y)) mexErrMsgTxt(kSizeMessage);
    if (mxGetNumberOfElements(x) != mxGetNumberOfElements(y)) mexErrMsgTxt(kSizeMessage);
    // A sparse array's data is not a dense column-major buffer, and a complex
    // one would be sampled as its real part alone.
    if (mxIsSparse(images) || mxIsSparse(x) || mxIsSparse(y)) mexErrMsgTxt(kSparseMessage);
    if (mxIsComplex(images) || mxIsComplex(x) || mxIsComplex(y)) mexErrMsgTxt(kComplexMessage);
    int image_count = 0;
    if (!fits_int32_sizes(images, x, image_count)) mexErrMsgTxt(kTooLargeMessage);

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
    if (output_dims == nullptr) mexErrMsgTxt(kOutOfMemoryMessage);
    output_dims[0] = x_rows;
    output_dims[1] = x_cols;
    for (int i = 2; i < ndim; ++i) output_dims[i] = image_dims[i];
    // The sampler writes every value, so the host need not fill the array first.
    plhs[0] = stackwarp_create_output_array(ndim, output_dims);

    const int rows = image_dims[0];
    const int cols = image_dims[1];
    const double *image_data = mxGetPr(images);
    const double *x_data = mxGetPr(x);
    const double *y_data = mxGetPr(y);
    double *output = mxGetPr(plhs[0]);
    // Points outside get the host's own NaN.
    const double fill = mxGetNaN();
    sample_stack_bilinear(image_data, x_data, y_data, output, x_rows * x_cols, rows, cols, image_count, fill);

    mxFree(output_dims);
}
