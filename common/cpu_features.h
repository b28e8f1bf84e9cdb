// Whether this CPU and the operating system let the plug-ins run their AVX2
// code, which may also use FMA instructions, and their AVX-512 code.
//
// Asked with cpuid and xgetbv directly: the compiler's own
// __builtin_cpu_supports reads a table that libgcc fills in a global
// constructor, and the plug-ins run no code of their own at load time.
// AVX2 and FMA need the CPU to report AVX, FMA and AVX2, and the operating
// system to save the XMM and YMM registers on a task switch. AVX-512 needs
// all that, the subsets AVX-512F, DQ and VL, and the operating system to save
// the opmask registers and all 32 ZMM registers whole.
#ifndef STACKWARP_COMMON_CPU_FEATURES_H
#define STACKWARP_COMMON_CPU_FEATURES_H

#include <atomic>

#include "target_x86.h"

// MSVC's own intrinsics; clang (clang-cl too) and GCC take the GNU forms.
#if STACKWARP_X86 && defined(_MSC_VER) && !defined(__clang__)
#define STACKWARP_MSVC_CPUID 1
#include <immintrin.h>  // _xgetbv
#include <intrin.h>     // __cpuidex
#elif STACKWARP_X86
#define STACKWARP_MSVC_CPUID 0
#include <cpuid.h>
#endif

namespace stackwarp {

#if STACKWARP_X86
namespace cpuid {

// The leaves asked: the highest leaf there is, the feature flags, and the
// extended feature flags (subleaf 0).
constexpr unsigned kHighestLeaf = 0;
constexpr unsigned kFeatureLeaf = 1;
constexpr unsigned kExtendedFeatureLeaf = 7;

// Leaf 1, ECX.
constexpr unsigned kFma = 1u << 12;
constexpr unsigned kOsxsave = 1u << 27;  // the OS has enabled xgetbv and saves what XCR0 says
constexpr unsigned kAvx = 1u << 28;
// Leaf 7, subleaf 0, EBX.
constexpr unsigned kAvx2 = 1u << 5;
constexpr unsigned kAvx512F = 1u << 16;
constexpr unsigned kAvx512Dq = 1u << 17;
constexpr unsigned kAvx512Vl = 1u << 31;
// XCR0: the register state the OS saves.
constexpr unsigned long long kXcr0XmmState = 1u << 1;
constexpr unsigned long long kXcr0YmmState = 1u << 2;
constexpr unsigned long long kXcr0OpmaskState = 1u << 5;
constexpr unsigned long long kXcr0ZmmHi256State = 1u << 6;  // the upper halves of ZMM0-15
constexpr unsigned long long kXcr0Hi16ZmmState = 1u << 7;   // ZMM16-31

struct Registers {
    unsigned eax, ebx, ecx, edx;
};

inline Registers query(unsigned leaf, unsigned subleaf) {
    Registers r{0, 0, 0, 0};
#if STACKWARP_MSVC_CPUID
    int words[4] = {0, 0, 0, 0};
    __cpuidex(words, static_cast<int>(leaf), static_cast<int>(subleaf));
    r = {static_cast<unsigned>(words[0]), static_cast<unsigned>(words[1]), static_cast<unsigned>(words[2]),
         static_cast<unsigned>(words[3])};
#else
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

// XCR0; only valid once leaf 1 has reported OSXSAVE.
inline unsigned long long enabled_register_state() {
#if STACKWARP_MSVC_CPUID
    return _xgetbv(0);
#else
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
#endif
}

// Leaf 7's EBX when the CPU reports OSXSAVE and the operating system saves
// every register in state (XCR0 bits), 0 otherwise.
inline unsigned extended_features_if_saved(unsigned long long state) noexcept {
    if (query(kHighestLeaf, 0).eax < kExtendedFeatureLeaf) return 0;
    if ((query(kFeatureLeaf, 0).ecx & kOsxsave) == 0) return 0;
    if ((enabled_register_state() & state) != state) return 0;
    return query(kExtendedFeatureLeaf, 0).ebx;
}

}  // namespace cpuid
#endif

inline bool cpu_has_avx2_fma() noexcept {
#if STACKWARP_X86
    const unsigned needed = cpuid::kFma | cpuid::kAvx;
    if ((cpuid::query(cpuid::kFeatureLeaf, 0).ecx & needed) != needed) return false;
    return (cpuid::extended_features_if_saved(cpuid::kXcr0XmmState | cpuid::kXcr0YmmState) & cpuid::kAvx2) != 0;
#else
    return false;
#endif
}

// The AVX-512 code also uses AVX2 and FMA on narrower vectors.
inline bool cpu_has_native_avx512() noexcept {
#if STACKWARP_X86
    if (!cpu_has_avx2_fma()) return false;
    const unsigned long long state = cpuid::kXcr0XmmState | cpuid::kXcr0YmmState | cpuid::kXcr0OpmaskState |
                                     cpuid::kXcr0ZmmHi256State | cpuid::kXcr0Hi16ZmmState;
    const unsigned needed = cpuid::kAvx512F | cpuid::kAvx512Dq | cpuid::kAvx512Vl;
    return (cpuid::extended_features_if_saved(state) & needed) == needed;
#else
    return false;
#endif
}

// Whether the kernels' AVX-512 paths run here. A build with
// STACKWARP_EMULATED_AVX512 (the tests' avx512-emulated preset) compiles them
// for AVX2 and FMA through portable forms of the AVX-512 intrinsics, so they
// run wherever AVX2 and FMA do, and the dispatch takes them there.
inline bool cpu_has_avx512() noexcept {
#if STACKWARP_EMULATED_AVX512
    return cpu_has_avx2_fma();
#else
    return cpu_has_native_avx512();
#endif
}

// The kernels' paths. On x86 the widest that this CPU and operating system
// run is asked for; AArch64 always has NEON (target_arm64.h).
enum class VectorPath : int { scalar = 1, avx2, avx512, neon };

inline VectorPath widest_path_of_cpu() noexcept {
    if (cpu_has_avx512()) return VectorPath::avx512;
    if (cpu_has_avx2_fma()) return VectorPath::avx2;
    return VectorPath::scalar;
}

// widest_path_of_cpu(), asked once per plug-in and then kept: cpuid traps to
// the hypervisor in a virtual machine, where asking costs microseconds, a
// good part of a small call, and the answer cannot change while the process
// runs. The kept answer is constant-initialised (0, not yet asked), so
// nothing runs at load time; two threads that ask at once store the same.
inline VectorPath widest_path_of_cpu_cached() noexcept {
    static_assert(std::atomic<int>::is_always_lock_free, "the kept answer must not need a lock");
    static std::atomic<int> answer{0};
    int known = answer.load(std::memory_order_relaxed);
    if (known == 0) {
        known = static_cast<int>(widest_path_of_cpu());
        answer.store(known, std::memory_order_relaxed);
    }
    return static_cast<VectorPath>(known);
}

}  // namespace stackwarp

#endif
