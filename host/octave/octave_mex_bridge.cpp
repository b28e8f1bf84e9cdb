#include "octave_mex_bridge.h"

#include <mex.h>

#include <type_traits>

namespace stackwarp::octave_mex {

// The bridge speaks in std::int64_t; Octave's MEX sizes must be exactly that.
static_assert(std::is_same<mwSize, std::int64_t>::value, "Octave's mwSize is expected to be int64_t");

std::int64_t dimension_count(const void *array) { return mxGetNumberOfDimensions(array); }

const std::int64_t *dimensions(const void *array) { return mxGetDimensions(array); }

void *create_double_array(std::int64_t dimension_count, const std::int64_t *sizes) {
    return mxCreateNumericArray(dimension_count, sizes, mxDOUBLE_CLASS, mxREAL);
}

void *create_uninit_double_array(std::int64_t dimension_count, const std::int64_t *sizes) {
    return mxCreateUninitNumericArray(dimension_count, sizes, mxDOUBLE_CLASS, mxREAL);
}

void *create_double_matrix(std::int64_t rows, std::int64_t cols) { return mxCreateDoubleMatrix(rows, cols, mxREAL); }

const char *function_name() { return mexFunctionName(); }

}  // namespace stackwarp::octave_mex
