// The ways sample_stack_bilinear can do its work, each giving the same bits.
//
// sample_stack_bilinear picks a path by what the CPU can run; the tests call
// each path directly. Every path is the one driver of tiled_sampler.h with
// steps of its own.
#ifndef STACKWARP_BILISTACK_SAMPLE_STACK_BILINEAR_PATHS_H
#define STACKWARP_BILISTACK_SAMPLE_STACK_BILINEAR_PATHS_H

#include <cstdint>

#include "target_arm64.h"
#include "target_x86.h"

namespace stackwarp::bilinear {

// The arguments of sample_stack_bilinear.
void sample_stack_bilinear_scalar(const double *image_data, const double *x_coords, const double *y_coords,
                                  double *output, std::int32_t point_count, std::int32_t rows,
                                  std::int32_t cols, std::int32_t image_count, double fill) noexcept;

#if STACKWARP_X86
// Needs AVX2 and FMA (stackwarp::cpu_has_avx2_fma()).
void sample_stack_bilinear_avx2(const double *image_data, const double *x_coords, const double *y_coords,
                                double *output, std::int32_t point_count, std::int32_t rows,
                                std::int32_t cols, std::int32_t image_count, double fill) noexcept;

// Needs AVX-512F, DQ and VL (stackwarp::cpu_has_avx512()).
void sample_stack_bilinear_avx512(const double *image_data, const double *x_coords, const double *y_coords,
                                  double *output, std::int32_t point_count, std::int32_t rows,
                                  std::int32_t cols, std::int32_t image_count, double fill) noexcept;
#endif

#if STACKWARP_NEON
// Every AArch64 CPU has NEON.
void sample_stack_bilinear_neon(const double *image_data, const double *x_coords, const double *y_coords,
                                double *output, std::int32_t point_count, std::int32_t rows,
                                std::int32_t cols, std::int32_t image_count, double fill) noexcept;
#endif

// The sampler's paths, for stackwarp::run_fastest_path.
struct SamplerPaths {
    static constexpr auto &scalar = sample_stack_bilinear_scalar;
#if STACKWARP_X86
    static constexpr auto &avx2 = sample_stack_bilinear_avx2;
    static constexpr auto &avx512 = sample_stack_bilinear_avx512;
#endif
#if STACKWARP_NEON
    static constexpr auto &neon = sample_stack_bilinear_neon;
#endif
};

}  // namespace stackwarp::bilinear

#endif
