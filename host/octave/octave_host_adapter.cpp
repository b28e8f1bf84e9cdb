// The host operations that Octave's MEX API does not offer as we need them,
// built on the ones it does. Octave's sizes are 64-bit; the _700 operations
// give 32-bit sizes, so a size that does not fit raises an error instead of
// being truncated.
//
// The other operations of host/mex_host.h (mxGetPr, mxGetM, mxCalloc, ...)
// are Octave's own exports and are resolved when Octave loads the plug-in.
// This file includes our header only, so every definition here has exactly
// the type that the entry points call; Octave's side is reached through the
// bridge.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "array_request_checks.h"
#include "formatted_message.h"
#include "huge_pages.h"
#include "mex_host.h"
#include "octave_error.h"
#include "octave_mex_bridge.h"

namespace {

using stackwarp::octave_host::checked_new_size;
using stackwarp::octave_host::int32_size;

const char kOutOfMemoryMessage[] = "Out of memory for an array's sizes.";

// mxCalloc of no elements may give no memory at all; a size vector is asked
// for with room for at least one entry, so the pointer is always usable.
std::size_t at_least_one(std::int64_t count) { return count > 0 ? static_cast<std::size_t>(count) : 1; }

// Octave's sizes for a new array of the _700 operations, checked; made with
// mxCalloc, which Octave reclaims should a refusal end the call first.
std::int64_t *new_array_sizes(int ndim, const int *dims, mxClassID classid, mxComplexity flag) {
    stackwarp::octave_host::check_new_array(ndim, classid, flag);
    auto *sizes = static_cast<std::int64_t *>(mxCalloc(at_least_one(ndim), sizeof(std::int64_t)));
    if (sizes == nullptr) mexErrMsgTxt(kOutOfMemoryMessage);
    for (int i = 0; i < ndim; ++i) sizes[i] = checked_new_size(dims[i]);
    return sizes;
}

// The copy that Octave makes of a returned array (see
// copies_outputs_on_return) would fail with the interpreter's bare
// out-of-memory error, which does not name the function. Room for it is
// asked for when the array is made, before any work, and given back at once:
// without it the call ends as any failed allocation of the MEX layer does.
// Arrays made later in the call, and the copies of those returned before
// this one, are not counted (docs/exactness.md says when that matters).
mxArray *with_room_for_return_copy(mxArray *array) {
    if (!stackwarp::octave_mex::copies_outputs_on_return()) return array;
    const std::size_t count = mxGetNumberOfElements(array);
    if (count == 0) return array;
    void *room = std::malloc(count * sizeof(double));
    if (room == nullptr)
        stackwarp::octave_host::raise_allocation_failure(stackwarp::octave_mex::function_name(), count,
                                                         sizeof(double));
    std::free(room);
    return array;
}

}  // namespace

extern "C" {

// Octave's mexErrMsgTxt and mexErrMsgIdAndTxt put "name: " in front of every
// message, also of one that already begins with the name; the error is
// raised here instead, with the name in front exactly once (and the
// identifier, for the latter).
void mexErrMsgTxt(const char *message) {
    stackwarp::octave_host::raise_octave_error(stackwarp::octave_mex::function_name(), message);
}

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string message = stackwarp::host::formatted_message(format, arguments);
    va_end(arguments);
    stackwarp::octave_host::raise_octave_error(stackwarp::octave_mex::function_name(), message.c_str(), identifier);
}

int mxGetNumberOfDimensions_700(const mxArray *array) {
    return int32_size(static_cast<std::uint64_t>(stackwarp::octave_mex::dimension_count(array)));
}

const int *mxGetDimensions_700(const mxArray *array) {
    const std::int64_t ndim = stackwarp::octave_mex::dimension_count(array);
    const std::int64_t *dims = stackwarp::octave_mex::dimensions(array);
    // Memory from mxCalloc stays valid for the rest of the call and Octave
    // reclaims it when the call ends, on success or on error.
    int *dims_700 = static_cast<int *>(mxCalloc(at_least_one(ndim), sizeof(int)));
    if (dims_700 == nullptr) mexErrMsgTxt(kOutOfMemoryMessage);
    for (std::int64_t i = 0; i < ndim; ++i) dims_700[i] = int32_size(static_cast<std::uint64_t>(dims[i]));
    return dims_700;
}

const std::size_t *mxGetDimensions_730(const mxArray *array) {
    // Octave's sizes are non-negative int64_t; size_t is its unsigned
    // counterpart, through which the same objects may be read and give the
    // same values.
    static_assert(std::is_same<std::make_unsigned<std::int64_t>::type, std::size_t>::value,
                  "size_t must be the unsigned counterpart of Octave's int64_t sizes");
    return reinterpret_cast<const std::size_t *>(stackwarp::octave_mex::dimensions(array));
}

mxArray *mxCreateNumericArray_700(int ndim, const int *dims, mxClassID classid, mxComplexity flag) {
    std::int64_t *sizes = new_array_sizes(ndim, dims, classid, flag);
    void *array = stackwarp::octave_mex::create_double_array(ndim, sizes);
    mxFree(sizes);
    return with_room_for_return_copy(static_cast<mxArray *>(array));
}

mxArray *mxCreateUninitNumericArray_700(int ndim, const int *dims, mxClassID classid, mxComplexity flag) {
    std::int64_t *sizes = new_array_sizes(ndim, dims, classid, flag);
    auto *array = static_cast<mxArray *>(stackwarp::octave_mex::create_uninit_double_array(ndim, sizes));
    mxFree(sizes);
    with_room_for_return_copy(array);
    // Nothing has written the array yet, so the advice comes in time.
    stackwarp::octave_host::advise_huge_pages(mxGetPr(array), mxGetNumberOfElements(array) * sizeof(double));
    return array;
}

mxArray *mxCreateDoubleMatrix_700(int m, int n, mxComplexity flag) {
    stackwarp::octave_host::check_new_array(2, mxDOUBLE_CLASS, flag);
    return with_room_for_return_copy(static_cast<mxArray *>(
        stackwarp::octave_mex::create_double_matrix(checked_new_size(m), checked_new_size(n))));
}

}  // extern "C"
