// Advice that an output's memory be backed by huge pages, for both Octave
// hosts. A fresh array of a few megabytes faults its pages in one by one as
// it is first written, which costs more than writing it; huge pages, where
// the system offers them on request, take a 512th of the faults. The advice
// covers only the pages inside the array's own buffer, so it ends with that
// memory, and nothing else of the process changes.
#ifndef STACKWARP_HOST_OCTAVE_HUGE_PAGES_H
#define STACKWARP_HOST_OCTAVE_HUGE_PAGES_H

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace stackwarp::octave_host {

// Before the buffer's first write; smaller buffers than one huge page are
// left as they are.
inline void advise_huge_pages(void *data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    if (data == nullptr || bytes < kHugePage) return;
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
