// <immintrin.h> of the AVX-512 sources in the avx512-emulated build: SIMDe's
// portable forms of the x86 intrinsics under the intrinsics' own names, then
// ours where SIMDe lacks one or gives other bits than the hardware
// (simde_avx512_corrections.h). Only those sources find this file; the rest
// of the build includes the compiler's own.
#ifndef STACKWARP_TESTS_EMULATED_AVX512_IMMINTRIN_H
#define STACKWARP_TESTS_EMULATED_AVX512_IMMINTRIN_H

#if defined(__AVX512F__)
#error "the emulated AVX-512 intrinsics are for a build without AVX-512 (SIMDe would take the native ones)"
#endif

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include "simde_avx512_corrections.h"

#endif
