// A double's bit pattern and back, for code that reads or makes a value by
// its bits (the exponential's scaling, the NaN rules of both kernels).
#ifndef STACKWARP_COMMON_BIT_PATTERN_H
#define STACKWARP_COMMON_BIT_PATTERN_H

#include <cstdint>
#include <cstring>

namespace stackwarp {

inline std::uint64_t bits_of(double v) noexcept {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double double_of(std::uint64_t b) noexcept {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

}  // namespace stackwarp

#endif
