// Buffers that start a chosen number of doubles past a 64-byte line (a cache
// line, an AVX-512 register), for tests that run a kernel at every offset a
// vector path can meet.
#ifndef STACKWARP_TESTS_LINE_OFFSET_H
#define STACKWARP_TESTS_LINE_OFFSET_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "unwritten.h"

namespace line_offset {

// count doubles starting `offset` doubles (0 to 7) after a 64-byte boundary,
// inside storage, which the caller keeps; every element of storage holds the
// unwritten marker.
inline double *placed(std::vector<double> &storage, std::size_t count, std::size_t offset) {
    storage.assign(count + 16, unwritten::marker());
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    const std::size_t to_line = (64 - address % 64) % 64 / sizeof(double);
    return storage.data() + to_line + offset;
}

}  // namespace line_offset

#endif
