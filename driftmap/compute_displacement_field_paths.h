// The ways compute_displacement_field can do its work, each giving the same
// bits.
//
// Each undirected edge between two neighbouring pixels has one weight,
// exp(D / sigma): the squared distance D is the same number seen from either
// pixel, since (a - b)^2 equals (b - a)^2 exactly and the channels are summed
// in the same order. So the weight of each edge is worked out once and serves
// both of its pixels: four exponentials per interior pixel instead of eight.
// Going column by column, the kernel keeps the weights of the edges from the
// previous column to the current one and from the current one to the next,
// and those along the current column, in the caller's scratch memory of a
// few times M doubles. Each pixel then sums its eight weights, normalises
// them and forms its two displacements in the order and grouping of the
// pixel-by-pixel form.
//
// compute_displacement_field picks a path by what the CPU can run; the tests
// call each path directly. Every path is the one driver of column_driver.h
// with steps of its own.
#ifndef STACKWARP_DRIFTMAP_COMPUTE_DISPLACEMENT_FIELD_PATHS_H
#define STACKWARP_DRIFTMAP_COMPUTE_DISPLACEMENT_FIELD_PATHS_H

#include <cstdint>

#include "target_arm64.h"
#include "target_x86.h"

namespace stackwarp::displacement {

// The arguments of compute_displacement_field.
void compute_displacement_field_scalar(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                       double *column_displacement, double *row_displacement, double *scratch) noexcept;

#if STACKWARP_X86
// Needs AVX2 and FMA (stackwarp::cpu_has_avx2_fma()).
void compute_displacement_field_avx2(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                     double *column_displacement, double *row_displacement, double *scratch) noexcept;
// Needs AVX-512 (stackwarp::cpu_has_avx512()).
void compute_displacement_field_avx512(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                       double *column_displacement, double *row_displacement,
                                       double *scratch) noexcept;
#endif

#if STACKWARP_NEON
// Every AArch64 CPU has NEON.
void compute_displacement_field_neon(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                     double *column_displacement, double *row_displacement, double *scratch) noexcept;
#endif

// The displacement kernel's paths, for stackwarp::run_fastest_path.
struct DisplacementPaths {
    static constexpr auto &scalar = compute_displacement_field_scalar;
#if STACKWARP_X86
    static constexpr auto &avx2 = compute_displacement_field_avx2;
    static constexpr auto &avx512 = compute_displacement_field_avx512;
#endif
#if STACKWARP_NEON
    static constexpr auto &neon = compute_displacement_field_neon;
#endif
};

}  // namespace stackwarp::displacement

#endif
