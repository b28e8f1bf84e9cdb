// The host operations that Octave's MEX API does not offer under our names,
// built on the ones it does. Octave's sizes are 64-bit; the _700 operations
// give 32-bit sizes, so a size that does not fit raises an error instead of
// being truncated.
//
// The other operations of host/mex_host.h (mxGetPr, mxGetM, mexErrMsgTxt, ...)
// are Octave's own exports and are resolved when Octave loads the plug-in.
// This file includes Octave's header, not ours, so the signatures below are
// kept by hand to match host/mex_host.h.
#include <mex.h>

#include <cstddef>
#include <cstdint>

namespace {

const char kSizeTooLargeMessage[] =
    "Array sizes beyond 2147483647 elements along one dimension are not supported by this plug-in.";

int checked_int32(mwSize size) {
    if (size < 0 || size > INT32_MAX) mexErrMsgTxt(kSizeTooLargeMessage);
    return static_cast<int>(size);
}

mwSize checked_size(int size) {
    if (size < 0) mexErrMsgTxt("A negative array size was passed to the host.");
    return static_cast<mwSize>(size);
}

}  // namespace

extern "C" {

int mxGetNumberOfDimensions_700(const mxArray *array) {
    return checked_int32(mxGetNumberOfDimensions(array));
}

const int *mxGetDimensions_700(const mxArray *array) {
    const mwSize ndim = mxGetNumberOfDimensions(array);
    const mwSize *dims = mxGetDimensions(array);
    // Memory from mxMalloc stays valid for the rest of the call and Octave
    // reclaims it when the call ends, on success or on error.
    int *dims_700 = static_cast<int *>(mxMalloc(static_cast<std::size_t>(ndim) * sizeof(int)));
    for (mwSize i = 0; i < ndim; ++i) dims_700[i] = checked_int32(dims[i]);
    return dims_700;
}

const std::size_t *mxGetDimensions_730(const mxArray *array) {
    // Octave's sizes are non-negative int64_t; the unsigned view of the same
    // width reads the same values.
    return reinterpret_cast<const std::size_t *>(mxGetDimensions(array));
}

mxArray *mxCreateNumericArray_700(int ndim, const int *dims, mxClassID classid, mxComplexity flag) {
    if (ndim < 0) mexErrMsgTxt("A negative dimension count was passed to the host.");
    mwSize *sizes = static_cast<mwSize *>(mxMalloc(static_cast<std::size_t>(ndim) * sizeof(mwSize) + 1));
    for (int i = 0; i < ndim; ++i) sizes[i] = checked_size(dims[i]);
    mxArray *array = mxCreateNumericArray(static_cast<mwSize>(ndim), sizes, classid, flag);
    mxFree(sizes);
    return array;
}

mxArray *mxCreateDoubleMatrix_700(int m, int n, mxComplexity flag) {
    return mxCreateDoubleMatrix(checked_size(m), checked_size(n), flag);
}

}  // extern "C"
