// Fetching a smooth warp's pixels ahead of the sweep, for the vector paths.
//
// A sweep over a run of images opens two streams of pixels per image (a
// cell's left column and its right one), each only a tile long: more, and
// shorter, than the CPU's prefetcher follows on its own. Where a vector's
// cells lie one below the other, as for most points of a smooth warp, the
// vector paths ask for both columns kPrefetchBytes ahead; 512 bytes (64
// points) beat 256 and 1024 on the CPUs measured. Scattered cells fetch
// nothing ahead: the lines would be wasted.
#ifndef STACKWARP_BILISTACK_PREFETCH_COLUMNS_H
#define STACKWARP_BILISTACK_PREFETCH_COLUMNS_H

#include "target_x86.h"

#if STACKWARP_X86

#include <xmmintrin.h>

#include <cstdint>

namespace stackwarp::bilinear {

constexpr std::uintptr_t kPrefetchBytes = 512;

// Asks for the pixels kPrefetchBytes below pixel, in its column and the next
// (rows doubles on). The addresses may lie past the image: a prefetch never
// faults, and they are formed as integers, not as pointers into the image.
inline void prefetch_columns_ahead(const double *pixel, std::int64_t rows) noexcept {
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(pixel) + kPrefetchBytes;
    _mm_prefetch(reinterpret_cast<const char *>(ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(ahead + static_cast<std::uintptr_t>(rows) * sizeof(double)),
                 _MM_HINT_T0);
}

}  // namespace stackwarp::bilinear

#endif

#endif
