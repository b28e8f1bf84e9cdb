// The one test for "this is an AArch64 CPU", whose Advanced SIMD (NEON)
// units every such CPU has: two doubles to a register.
//
// STACKWARP_NEON is 1 for AArch64 (GCC and clang on Linux and macOS, MSVC
// for ARM64) and 0 elsewhere; NEON code and its tests are compiled only under
// #if STACKWARP_NEON. NEON is part of the AArch64 baseline, so its code needs
// no flag, no target attribute and no check at run time. ARM64EC code is x86
// code to the kernels (target_x86.h), whatever it runs on.
#ifndef STACKWARP_COMMON_TARGET_ARM64_H
#define STACKWARP_COMMON_TARGET_ARM64_H

#if (defined(__aarch64__) || defined(_M_ARM64)) && !defined(_M_ARM64EC)
#define STACKWARP_NEON 1
#else
#define STACKWARP_NEON 0
#endif

#endif
