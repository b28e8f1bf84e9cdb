// Whether this CPU and the operating system let the plug-ins run AVX2 code.
//
// Asked with cpuid and xgetbv directly: the compiler's own
// __builtin_cpu_supports reads a table that libgcc fills in a global
// constructor, and the plug-ins run no code of their own at load time.
// AVX2 needs the CPU to report AVX and AVX2, and the operating system to save
// the YMM registers (OSXSAVE set, XCR0 bits 1 and 2).
#ifndef STACKWARP_COMMON_CPU_HAS_AVX2_H
#define STACKWARP_COMMON_CPU_HAS_AVX2_H

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace stackwarp {

inline bool cpu_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((ecx & (osxsave | avx)) != (osxsave | avx)) return false;
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 0x6u) != 0x6u) return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx & (1u << 5)) != 0;
#else
    return false;
#endif
}

// cpu_has_avx2(), asked once and then kept in answer: 0 not yet asked, 1 no,
// 2 yes. cpuid traps to the hypervisor in a virtual machine, where asking
// costs microseconds, a good part of a small call; the answer cannot change
// while the process runs. The caller owns answer, a std::atomic<int>{0} at
// namespace scope: it is constant-initialised, so nothing runs at load time,
// and two threads that ask at once both store the same answer.
inline bool cpu_has_avx2_cached(std::atomic<int> &answer) {
    static_assert(std::atomic<int>::is_always_lock_free, "the cached answer must not need a lock");
    int known = answer.load(std::memory_order_relaxed);
    if (known == 0) {
        known = cpu_has_avx2() ? 2 : 1;
        answer.store(known, std::memory_order_relaxed);
    }
    return known == 2;
}

}  // namespace stackwarp

#endif
