// A double's bit pattern and back, for tests that compare results bit for bit
// or build NaNs with payloads of their own.
#ifndef STACKWARP_TESTS_DOUBLE_BITS_H
#define STACKWARP_TESTS_DOUBLE_BITS_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "bit_pattern.h"

namespace double_bits {

// The code's own spelling (common/bit_pattern.h), under the tests' names.
inline std::uint64_t bits(double value) { return stackwarp::bits_of(value); }
inline double from_bits(std::uint64_t pattern) { return stackwarp::double_of(pattern); }

// A bit pattern as 16 hex digits, for messages (a test framework's message
// stream may not keep std::hex from one value to the next).
inline std::string hex(std::uint64_t pattern) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(pattern));
    return text;
}

}  // namespace double_bits

#endif
