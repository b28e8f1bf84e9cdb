// Part of the stand-in libmx: the test host's mexErrMsgTxt and
// mexErrMsgIdAndTxt under names of their own, which the stand-in libmex
// calls (libmx itself exports neither, as MATLAB's does not).
#include "mex_host.h"

#if defined(_WIN32)
#define STACKWARP_STAND_IN_EXPORT __declspec(dllexport)
#else
#define STACKWARP_STAND_IN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

STACKWARP_STAND_IN_EXPORT void stackwarp_stand_in_mexErrMsgTxt(const char *message) { mexErrMsgTxt(message); }

// The message comes formatted from libmex.
STACKWARP_STAND_IN_EXPORT void stackwarp_stand_in_mexErrMsgIdAndTxt(const char *identifier, const char *message) {
    mexErrMsgIdAndTxt(identifier, "%s", message);
}

}  // extern "C"
