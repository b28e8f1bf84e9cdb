#include "octave_mex_bridge.h"

#include <mex.h>

#include <type_traits>

namespace stackwarp::octave_mex {

// The bridge speaks in std::int64_t; Octave's MEX sizes must be exactly that.
static_assert(std::is_same<mwSize, std::int64_t>::value, "Octave's mwSize is expected to be int64_t");

namespace {

// Octave's mxArray is void in some releases and an incomplete struct in
// others (11 and later); the handle is made into it explicitly for both.
const mxArray *octave_array(const void *array) { return static_cast<const mxArray *>(array); }

}  // namespace

std::int64_t dimension_count(const void *array) { return mxGetNumberOfDimensions(octave_array(array)); }

const std::int64_t *dimensions(const void *array) { return mxGetDimensions(octave_array(array)); }

void *create_double_array(std::int64_t dimension_count, const std::int64_t *sizes) {
    return mxCreateNumericArray(dimension_count, sizes, mxDOUBLE_CLASS, mxREAL);
}

void *create_uninit_double_array(std::int64_t dimension_count, const std::int64_t *sizes) {
    return mxCreateUninitNumericArray(dimension_count, sizes, mxDOUBLE_CLASS, mxREAL);
}

void *create_double_matrix(std::int64_t rows, std::int64_t cols) { return mxCreateDoubleMatrix(rows, cols, mxREAL); }

const char *function_name() { return mexFunctionName(); }

bool copies_outputs_on_return() {
#if defined(OCTAVE_HAVE_STD_PMR_POLYMORPHIC_ALLOCATOR)
    return false;
#else
    return true;
#endif
}

}  // namespace stackwarp::octave_mex
