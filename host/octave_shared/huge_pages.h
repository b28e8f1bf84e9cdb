// Advice that an output's memory be backed by huge pages, for both Octave
// hosts. A fresh array of many megabytes faults its pages in one by one as
// it is first written, which costs more than writing it; huge pages, where
// the system offers them on request, take a 512th of the faults. The advice
// is given only to a buffer that glibc's malloc maps on its own: one at
// least as large as its largest mmap threshold (DEFAULT_MMAP_THRESHOLD_MAX,
// 4 MiB times sizeof(long), 32 MiB on 64-bit systems; neither the threshold
// that rises with freed mappings nor mallopt's goes beyond it). Freeing the
// array unmaps that memory and its advice with it, so nothing else of the
// process changes: a smaller buffer may lie in the heap, where the advice
// would stay on the range after the array is gone.
#ifndef STACKWARP_HOST_OCTAVE_HUGE_PAGES_H
#define STACKWARP_HOST_OCTAVE_HUGE_PAGES_H

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace stackwarp::octave_host {

// Below it, malloc may serve a buffer from memory it keeps.
constexpr std::size_t kOwnMappingBytes = std::size_t{4} * 1024 * 1024 * sizeof(long);

// Before the buffer's first write; smaller buffers are left as they are.
inline void advise_huge_pages(void *data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (data == nullptr || bytes < kOwnMappingBytes) return;
    constexpr std::uintptr_t kPage = 4096;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    // Advice only: where it is not taken, the array is as good, only slower
    // to fault in.
    if (end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace stackwarp::octave_host

#endif
