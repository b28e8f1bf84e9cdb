// Why a test of one of the kernels' vector paths reports itself skipped: the
// CPU, or its operating system, lacks what the path runs on.
#ifndef STACKWARP_TESTS_MISSING_PATH_H
#define STACKWARP_TESTS_MISSING_PATH_H

namespace missing_path {

constexpr const char kNoAvx2[] = "this CPU has no AVX2 and FMA";
constexpr const char kNoAvx512[] =
    "this CPU has no AVX-512F, DQ and VL, or the operating system does not save the AVX-512 registers";
// The NEON paths are AArch64 code: another CPU's build has none to run (the
// arm64 preset runs them under qemu-aarch64).
constexpr const char kNoNeon[] = "this build is not for AArch64, whose NEON paths it does not hold";

}  // namespace missing_path

#endif
