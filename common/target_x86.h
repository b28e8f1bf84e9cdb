// The one test for "this is an x86 CPU", and the attributes that mark AVX2
// and AVX-512 code.
//
// STACKWARP_X86 is 1 on x86 (GCC and clang, MSVC) and 0 elsewhere; AVX2 code
// and its tests are compiled only under #if STACKWARP_X86. ARM64EC defines
// _M_X64 too but runs no AVX2.
//
// STACKWARP_AVX2_TARGET goes on every function that uses AVX2 or FMA: the
// files are built for the baseline instruction set, so that a CPU without
// AVX2 can load the plug-in, and only these functions may use the wider
// instructions, after the dispatch has found them on the CPU. MSVC compiles
// any intrinsic without such a marking. STACKWARP_AVX512_TARGET is the same
// for AVX-512 code (the subsets F, DQ and VL, with AVX2 and FMA on narrower
// vectors), called only where stackwarp::cpu_has_avx512() holds; the build
// option STACKWARP_EMULATED_AVX512 makes it the AVX2 attribute.
#ifndef STACKWARP_COMMON_TARGET_X86_H
#define STACKWARP_COMMON_TARGET_X86_H

#if defined(__x86_64__) || defined(__i386__) || \
    ((defined(_M_X64) || defined(_M_IX86)) && !defined(_M_ARM64EC))
#define STACKWARP_X86 1
#else
#define STACKWARP_X86 0
#endif

#ifndef STACKWARP_EMULATED_AVX512
#define STACKWARP_EMULATED_AVX512 0
#endif

#if STACKWARP_X86 && (defined(__GNUC__) || defined(__clang__))
#define STACKWARP_AVX2_TARGET __attribute__((target("avx2,fma")))
#if STACKWARP_EMULATED_AVX512
// The AVX-512 intrinsics are the tests' portable forms (tests/emulated_avx512/).
#define STACKWARP_AVX512_TARGET STACKWARP_AVX2_TARGET
#else
#define STACKWARP_AVX512_TARGET __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma")))
#endif
#else
#define STACKWARP_AVX2_TARGET
#define STACKWARP_AVX512_TARGET
#endif

#endif
