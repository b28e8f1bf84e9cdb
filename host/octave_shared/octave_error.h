// Raises a refusal as Octave's error of the current call, with the function's
// name in front exactly once. Shared by the MEX and the native adapter, so
// that both name the function the same way.
#ifndef STACKWARP_HOST_OCTAVE_OCTAVE_ERROR_H
#define STACKWARP_HOST_OCTAVE_OCTAVE_ERROR_H

#include <cstddef>

namespace stackwarp::octave_host {

// With an identifier (as "bilistack:notDouble"), which Octave gives the
// error for try/catch to read; a null or empty one raises it without.
[[noreturn]] void raise_octave_error(const char *function_name, const char *message,
                                     const char *identifier = nullptr);

// Memory for count elements of size bytes each could not be had: the error
// that Octave's MEX layer raises for it, in its words (the byte count as a
// signed size, as Octave prints it), so that both adapters say the same.
[[noreturn]] void raise_allocation_failure(const char *function_name, std::size_t count, std::size_t size);

}  // namespace stackwarp::octave_host

#endif
