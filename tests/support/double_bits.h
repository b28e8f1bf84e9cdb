// A double's bit pattern and back, for tests that compare results bit for bit
// or build NaNs with payloads of their own.
#ifndef STACKWARP_TESTS_DOUBLE_BITS_H
#define STACKWARP_TESTS_DOUBLE_BITS_H

#include <cstdint>
#include <cstring>

namespace double_bits {

inline std::uint64_t bits(double value) {
    std::uint64_t pattern;
    std::memcpy(&pattern, &value, sizeof pattern);
    return pattern;
}

inline double from_bits(std::uint64_t pattern) {
    double value;
    std::memcpy(&value, &pattern, sizeof value);
    return value;
}

}  // namespace double_bits

#endif
