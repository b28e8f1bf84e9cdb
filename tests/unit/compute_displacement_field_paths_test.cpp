// Every path of the displacement kernel against the plain pixel-by-pixel form
// (tests/reference/), over inputs chosen to break the shared edges or the
// vector code: sigma of both zeros, NaN, the infinities, huge and subnormal; flat
// images, images whose distances are exact small integers, and images with
// NaN, infinite, negative-zero, huge and subnormal features; sizes around the
// smallest that has an interior, and interiors of every length modulo the
// vector widths (4 and 8, with two groups per step).
//
// Results must agree bit for bit, NaNs included. The frame must keep what the
// caller put there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compute_displacement_field.h"
#include "compute_displacement_field_paths.h"
#include "cpu_features.h"
#include "double_bits.h"
#include "missing_path.h"
#include "plain_compute_displacement_field.h"
#include "target_arm64.h"
#include "target_x86.h"
#include "unwritten.h"

namespace {

using double_bits::bits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSubnormal = std::numeric_limits<double>::denorm_min();

using Kernel = void (*)(const double *, std::int32_t, std::int32_t, double, double *, double *, double *);

enum class Features { Random, WithSpecials, Flat, SmallIntegers };

const char *name_of(Features kind) {
    switch (kind) {
        case Features::Random: return "random";
        case Features::WithSpecials: return "with non-finite and extreme values";
        case Features::Flat: return "flat";
        case Features::SmallIntegers: return "small integers";
    }
    return "?";
}

std::vector<double> make_features(std::int32_t rows, std::int32_t cols, Features kind, std::uint64_t seed) {
    std::vector<double> f(3 * static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 68);
    const double specials[] = {kNaN, kInf, -kInf, -0.0, 1e200, -1e200, kSubnormal, 1e-160,
                               double_bits::from_bits(0x7ff840f440000000ULL), -kNaN,
                               double_bits::from_bits(0x7ff0000000000badULL)};
    for (double &v : f) {
        switch (kind) {
            case Features::Random: v = unit(random); break;
            case Features::WithSpecials: {
                const int which = pick(random);
                v = which < 11 ? specials[which] : unit(random);
                break;
            }
            case Features::Flat: v = 0.375; break;
            case Features::SmallIntegers: v = static_cast<double>(pick(random) % 3); break;
        }
    }
    return f;
}

testing::AssertionResult agrees_with_plain(Kernel kernel, std::int32_t rows, std::int32_t cols, double sigma,
                                           const std::vector<double> &features, const char *what) {
    const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    std::vector<double> want_column(size, unwritten::marker()), want_row(size, unwritten::marker());
    std::vector<double> got_column(size, unwritten::marker()), got_row(size, unwritten::marker());
    plain_compute_displacement_field(features.data(), rows, cols, sigma, want_column.data(), want_row.data());
    // Exactly the scratch the kernel asks for, filled with NaN: a weight read
    // before it is written would show.
    std::vector<double> scratch(displacement_scratch_doubles(rows, cols), kNaN);
    kernel(features.data(), rows, cols, sigma, got_column.data(), got_row.data(), scratch.data());
    for (int output = 0; output < 2; ++output) {
        const std::vector<double> &want = output == 0 ? want_column : want_row;
        const std::vector<double> &got = output == 0 ? got_column : got_row;
        for (std::size_t i = 0; i < size; ++i) {
            if (bits(got[i]) == bits(want[i])) continue;
            return testing::AssertionFailure()
                   << rows << "x" << cols << " " << what << ", sigma " << sigma << ": "
                   << (output == 0 ? "column" : "row") << " displacement at row " << i % rows << ", column "
                   << i / rows << ": got bits " << double_bits::hex(bits(got[i])) << ", plain form gives "
                   << double_bits::hex(bits(want[i]));
        }
    }
    return testing::AssertionSuccess();
}

void expect_kernel_matches_plain_everywhere(Kernel kernel) {
    const std::vector<double> sigmas = {-0.05, 1.0, -1.0, 0.0, -0.0, kNaN, kInf, -kInf, 1e300, -1e300,
                                        kSubnormal, -kSubnormal, 1e-300};
    // 10 and below: nothing inside; 11: one pixel; then interiors of 2 to 9
    // rows, and longer ones around 8 and 16 rows.
    const std::vector<std::int32_t> sizes = {0, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 25, 26, 27, 29, 33};
    for (Features kind : {Features::Random, Features::WithSpecials, Features::Flat, Features::SmallIntegers}) {
        for (std::int32_t rows : sizes) {
            for (std::int32_t cols : {10, 11, 12, 13, 16}) {
                const std::vector<double> features =
                    make_features(rows, cols, kind, static_cast<std::uint64_t>(rows) * 31u + cols);
                for (double sigma : sigmas) {
                    ASSERT_TRUE(agrees_with_plain(kernel, rows, cols, sigma, features, name_of(kind)));
                }
            }
        }
    }
}

TEST(DisplacementKernelPaths, ScalarPathMatchesThePlainFormBitForBit) {
    expect_kernel_matches_plain_everywhere(stackwarp::displacement::compute_displacement_field_scalar);
}

#if STACKWARP_X86
using missing_path::kNoAvx2;
using missing_path::kNoAvx512;

TEST(DisplacementKernelPaths, Avx2PathMatchesThePlainFormBitForBit) {
    if (!stackwarp::cpu_has_avx2_fma()) GTEST_SKIP() << kNoAvx2;
    expect_kernel_matches_plain_everywhere(stackwarp::displacement::compute_displacement_field_avx2);
}

TEST(DisplacementKernelPaths, Avx512PathMatchesThePlainFormBitForBit) {
    if (!stackwarp::cpu_has_avx512()) GTEST_SKIP() << kNoAvx512;
    expect_kernel_matches_plain_everywhere(stackwarp::displacement::compute_displacement_field_avx512);
}
#endif

TEST(DisplacementKernelPaths, NeonPathMatchesThePlainFormBitForBit) {
#if STACKWARP_NEON
    expect_kernel_matches_plain_everywhere(stackwarp::displacement::compute_displacement_field_neon);
#else
    GTEST_SKIP() << missing_path::kNoNeon;
#endif
}

TEST(DisplacementKernelPaths, DispatchedKernelMatchesThePlainFormBitForBit) {
    expect_kernel_matches_plain_everywhere(compute_displacement_field);
}

// A larger random image, where each column's edge buffers are reused many
// times over and a stale weight from the previous column would show.
TEST(DisplacementKernelPaths, EveryPathMatchesThePlainFormOnALargerImage) {
    std::vector<Kernel> kernels = {stackwarp::displacement::compute_displacement_field_scalar,
                                   compute_displacement_field};
#if STACKWARP_X86
    if (stackwarp::cpu_has_avx2_fma()) kernels.push_back(stackwarp::displacement::compute_displacement_field_avx2);
    if (stackwarp::cpu_has_avx512()) kernels.push_back(stackwarp::displacement::compute_displacement_field_avx512);
#endif
#if STACKWARP_NEON
    kernels.push_back(stackwarp::displacement::compute_displacement_field_neon);
#endif
    const std::vector<double> features = make_features(67, 45, Features::Random, 7);
    for (Kernel kernel : kernels) {
        EXPECT_TRUE(agrees_with_plain(kernel, 67, 45, -0.05, features, "random"));
        EXPECT_TRUE(agrees_with_plain(kernel, 45, 67, 0.3, features, "random"));
    }
}

}  // namespace
