// What every call of a plug-in promises, whatever its inputs, checked after
// the call. A broken promise prints what broke and aborts, which libFuzzer
// reports as a crash and keeps the input that caused it.
#ifndef STACKWARP_TESTS_FUZZ_CALL_CHECKS_H
#define STACKWARP_TESTS_FUZZ_CALL_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "test_host.h"

namespace fuzz {

// New arrays are filled with a signalling NaN of this payload. Arithmetic
// never yields a signalling NaN (it quiets any it is given) and the fill
// value from mxGetNaN is quiet, so an element that still holds these bits
// after the call was never written.
constexpr std::uint64_t kUnwrittenBits = 0x7FF0DEADBEEFCAFEull;
double unwritten_marker();
bool is_unwritten(double value);

std::uint64_t bits_of(double value);

[[noreturn]] void fail(const std::string &what);
inline void require(bool holds, const std::string &what) {
    if (!holds) fail(what);
}

// A refused call raised exactly `message`, once, and before creating or
// allocating anything.
void check_refused(const test_host::CallResult &result, const std::string &message);

// An accepted call raised nothing, created `arrays` arrays and freed
// everything it allocated.
void check_accepted(const test_host::CallResult &result, std::size_t arrays);

}  // namespace fuzz

#endif
