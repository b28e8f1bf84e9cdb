// The one marker of an output element that was never written, for every
// suite that watches what a plug-in or a kernel writes: output buffers are
// filled with it before a call, and the test host fills new arrays with it
// on request (set_creation_fill). It is a signalling NaN: arithmetic never
// yields one (it quiets any it is given) and no fill value a plug-in uses is
// one, so an element that still holds these bits after the call was never
// written. Compare bits (is_unwritten), never values: NaN equals nothing;
// is_written_nan tells a NaN the call wrote from the marker.
#ifndef STACKWARP_TESTS_UNWRITTEN_H
#define STACKWARP_TESTS_UNWRITTEN_H

#include <cmath>
#include <cstdint>

#include "double_bits.h"

namespace unwritten {

constexpr std::uint64_t kBits = 0x7FF4000000DEAD00ull;

inline double marker() { return double_bits::from_bits(kBits); }
inline bool is_unwritten(double value) { return double_bits::bits(value) == kBits; }
inline bool is_written_nan(double value) { return std::isnan(value) && !is_unwritten(value); }

}  // namespace unwritten

#endif
