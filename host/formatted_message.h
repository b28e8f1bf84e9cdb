// The text of a printf format and its arguments, as every host's
// mexErrMsgIdAndTxt takes its message: shared by the Octave hosts, the test
// host and the stand-in libmex, which all raise the formatted text.
#ifndef STACKWARP_HOST_FORMATTED_MESSAGE_H
#define STACKWARP_HOST_FORMATTED_MESSAGE_H

#include <cstdarg>
#include <cstdio>
#include <string>

namespace stackwarp::host {

inline std::string formatted_message(const char *format, std::va_list arguments) {
    std::va_list counting;
    va_copy(counting, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (length <= 0) return std::string();
    std::string message(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(&message[0], message.size() + 1, format, arguments);
    return message;
}

}  // namespace stackwarp::host

#endif
