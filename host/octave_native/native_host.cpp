// The host operations of host/mex_host.h for a plug-in that Octave loads as a
// native function (.oct). Inspections answer from the call's records; what
// needs Octave (new arrays, values, errors, memory) goes to native_octave.cpp.
#include <cstdarg>
#include <cstddef>
#include <string>

#include "array_request_checks.h"
#include "formatted_message.h"
#include "mex_host.h"
#include "native_call.h"

namespace native = stackwarp::octave_native;

namespace stackwarp::octave_native {

void run_mex_function(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    mexFunction(nlhs, plhs, nrhs, prhs);
}

}  // namespace stackwarp::octave_native

using stackwarp::octave_host::int32_size;

namespace {

// A new array of the _700 operations, its request and sizes checked first.
mxArray *checked_new_array(int ndim, const int *dims, mxClassID classid, mxComplexity flag, native::Fill fill) {
    stackwarp::octave_host::check_new_array(ndim, classid, flag);
    for (int i = 0; i < ndim; ++i) stackwarp::octave_host::checked_new_size(dims[i]);
    return native::create_real_double_array(ndim, dims, fill);
}

}  // namespace

extern "C" {

void mexErrMsgTxt(const char *message) { native::raise_error(message); }

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string message = stackwarp::host::formatted_message(format, arguments);
    va_end(arguments);
    native::raise_error(message.c_str(), identifier);
}

bool mxIsDouble(const mxArray *array) { return array->is_double; }
bool mxIsSparse(const mxArray *array) { return array->is_sparse; }
bool mxIsComplex(const mxArray *array) { return array->is_complex; }
bool mxIsNumeric(const mxArray *array) { return array->is_numeric; }
bool mxIsLogical(const mxArray *array) { return array->is_logical; }
bool mxIsChar(const mxArray *array) { return array->is_char; }

int mxGetNumberOfDimensions_700(const mxArray *array) { return int32_size(array->sizes.size()); }

const int *mxGetDimensions_700(const mxArray *array) {
    if (array->sizes_700.empty()) {
        for (const std::size_t size : array->sizes) int32_size(size);
        // The record belongs to the call; its 32-bit sizes are a cache of
        // what it already says, kept for as long as the record lives.
        mxArray *record = const_cast<mxArray *>(array);
        record->sizes_700.assign(array->sizes.begin(), array->sizes.end());
    }
    return array->sizes_700.data();
}

const size_t *mxGetDimensions_730(const mxArray *array) { return array->sizes.data(); }

size_t mxGetNumberOfElements(const mxArray *array) { return array->element_count; }

size_t mxGetM(const mxArray *array) { return array->sizes[0]; }

size_t mxGetN(const mxArray *array) {
    // Sizes past the first multiply to the element count over the rows; a
    // zero among them makes N zero, whatever the others.
    std::size_t cols = 1;
    for (std::size_t i = 1; i < array->sizes.size(); ++i) cols *= array->sizes[i];
    return cols;
}

mxArray *mxCreateNumericArray_700(int ndim, const int *dims, mxClassID classid, mxComplexity flag) {
    return checked_new_array(ndim, dims, classid, flag, native::Fill::zeros);
}

mxArray *mxCreateUninitNumericArray_700(int ndim, const int *dims, mxClassID classid, mxComplexity flag) {
    return checked_new_array(ndim, dims, classid, flag, native::Fill::none);
}

mxArray *mxCreateDoubleMatrix_700(int m, int n, mxComplexity flag) {
    const int sizes[2] = {m, n};
    return checked_new_array(2, sizes, mxDOUBLE_CLASS, flag, native::Fill::zeros);
}

double *mxGetPr(const mxArray *array) {
    if (!array->has_real_data) return nullptr;
    return array->real_data_made ? array->real_data : native::input_data(array);
}

double mxGetScalar(const mxArray *array) { return native::first_element_as_double(array); }

double mxGetNaN(void) { return native::host_nan(); }

void *mxCalloc(size_t count, size_t size) { return native::allocate(count, size); }

void mxFree(void *memory) { native::release(memory); }

}  // extern "C"
