// The checks that both Octave adapters (the .mex one and the native one) make
// of a plug-in's requests, with their refusals, so that the two raise the
// same message for the same request. Each refusal goes through the
// adapter's own mexErrMsgTxt.
#ifndef STACKWARP_HOST_OCTAVE_ARRAY_REQUEST_CHECKS_H
#define STACKWARP_HOST_OCTAVE_ARRAY_REQUEST_CHECKS_H

#include <cstdint>

#include "mex_host.h"

namespace stackwarp::octave_host {

// One of Octave's sizes or dimension counts as a 32-bit size for the _700
// operations; one that does not fit (nor a negative one, read as unsigned)
// is refused instead of truncated.
inline int int32_size(std::uint64_t size) {
    if (size > INT32_MAX) {
        mexErrMsgTxt("Array sizes beyond 2147483647 elements along one dimension are not supported by this plug-in.");
    }
    return static_cast<int>(size);
}

// A new array of this host: real doubles, with no negative dimension count.
inline void check_new_array(int ndim, mxClassID classid, mxComplexity flag) {
    if (ndim < 0) mexErrMsgTxt("A negative dimension count was passed to the host.");
    if (classid != mxDOUBLE_CLASS || flag != mxREAL) mexErrMsgTxt("Only real double arrays are created by this host.");
}

// One size of a new array.
inline std::int64_t checked_new_size(int size) {
    if (size < 0) mexErrMsgTxt("A negative array size was passed to the host.");
    return size;
}

}  // namespace stackwarp::octave_host

#endif
