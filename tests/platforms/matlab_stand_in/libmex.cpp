// The stand-in libmex. MATLAB keeps mexErrMsgTxt and mexErrMsgIdAndTxt in a
// library of its own; here they hand the message (formatted, for the
// latter) and its identifier to the test host in the stand-in libmx, so
// that the error is raised, and logged, by the same host whose arrays the
// call uses.
#include <cstdarg>
#include <string>

#include "formatted_message.h"

#if defined(_WIN32)
#define STACKWARP_STAND_IN_EXPORT __declspec(dllexport)
#else
#define STACKWARP_STAND_IN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

void stackwarp_stand_in_mexErrMsgTxt(const char *message);
void stackwarp_stand_in_mexErrMsgIdAndTxt(const char *identifier, const char *message);

STACKWARP_STAND_IN_EXPORT void mexErrMsgTxt(const char *message) { stackwarp_stand_in_mexErrMsgTxt(message); }

STACKWARP_STAND_IN_EXPORT void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string message = stackwarp::host::formatted_message(format, arguments);
    va_end(arguments);
    stackwarp_stand_in_mexErrMsgIdAndTxt(identifier, message.c_str());
}

}  // extern "C"
