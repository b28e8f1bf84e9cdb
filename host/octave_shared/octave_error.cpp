// Octave's error() throws the interpreter's own exception: Octave unwinds the
// call and reclaims what it tracks (a .mex file's arrays and mxCalloc memory,
// the native adapter's call records) as it does for its own functions. The
// message is handed over as an argument, never as a format.
#include "octave_error.h"

#include <cstdio>
#include <cstring>

#include <octave/error.h>

namespace stackwarp::octave_host {
namespace {

// Whether the message already begins with "name: ". Such a message is raised
// as it stands; any other gets "name: " in front, so the user reads the name
// exactly once.
bool starts_with_function_name(const char *message, const char *function_name) {
    const std::size_t length = std::strlen(function_name);
    return length > 0 && std::strncmp(message, function_name, length) == 0 && message[length] == ':' &&
           message[length + 1] == ' ';
}

}  // namespace

void raise_octave_error(const char *function_name, const char *message, const char *identifier) {
    const bool named = starts_with_function_name(message, function_name);
    if (identifier != nullptr && *identifier != '\0') {
        if (named) error_with_id(identifier, "%s", message);
        error_with_id(identifier, "%s: %s", function_name, message);
    }
    if (named) error("%s", message);
    error("%s: %s", function_name, message);
}

void raise_allocation_failure(const char *function_name, std::size_t count, std::size_t size) {
    char message[64];
    std::snprintf(message, sizeof message, "failed to allocate %lld bytes of memory",
                  static_cast<long long>(count * size));
    raise_octave_error(function_name, message);
}

}  // namespace stackwarp::octave_host
