// Double to 32-bit signed integer, the way both plug-ins convert sizes and
// cell coordinates: truncation toward zero, and INT32_MIN for NaN, the
// infinities and anything whose truncation lies outside the int32 range.
//
// A plain static_cast of such a value is undefined behaviour in C++, so the
// range test comes first; it is written so that NaN fails it.
#ifndef STACKWARP_COMMON_TRUNCATE_TO_INT32_H
#define STACKWARP_COMMON_TRUNCATE_TO_INT32_H

#include <cstdint>

namespace stackwarp {

inline std::int32_t truncate_to_int32(double value) {
    // Both bounds are exact doubles; every value strictly between them
    // truncates into [-2147483648, 2147483647].
    if (value > -2147483649.0 && value < 2147483648.0) {
        return static_cast<std::int32_t>(value);
    }
    return INT32_MIN;
}

}  // namespace stackwarp

#endif
