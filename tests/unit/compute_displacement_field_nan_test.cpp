// What a NaN result of the displacement kernel is, on every path and at
// every address: the one positive quiet NaN 0x7ff8000000000000, whatever
// made it (a NaN feature of any sign or payload, Octave's NA, a signalling
// NaN, an infinite weight, sigma 0 or NaN). Worked by hand on a flat image,
// where every weight is exp(0) = 1 and both results are +0, with one special
// feature at pixel (5, 5): the interior pixels whose 3 x 3 block holds it are
// (5, 5), (5, 6), (6, 5) and (6, 6).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compute_displacement_field.h"
#include "compute_displacement_field_paths.h"
#include "cpu_features.h"
#include "double_bits.h"
#include "line_offset.h"
#include "target_arm64.h"
#include "target_x86.h"
#include "unwritten.h"

namespace {

using double_bits::bits;
using double_bits::from_bits;
using double_bits::hex;
using line_offset::placed;

constexpr std::uint64_t kNaNResult = 0x7ff8000000000000u;
constexpr std::int32_t kRows = 16, kCols = 14;  // interior rows 5..10, columns 5..8
constexpr std::int64_t kSpecialAt = 5 + kRows * 5;

using Kernel = void (*)(const double *, std::int32_t, std::int32_t, double, double *, double *, double *);

std::vector<std::pair<const char *, Kernel>> kernels_the_cpu_has() {
    std::vector<std::pair<const char *, Kernel>> kernels = {
        {"scalar", stackwarp::displacement::compute_displacement_field_scalar},
        {"dispatched", compute_displacement_field}};
#if STACKWARP_X86
    if (stackwarp::cpu_has_avx2_fma())
        kernels.emplace_back("AVX2", stackwarp::displacement::compute_displacement_field_avx2);
    if (stackwarp::cpu_has_avx512())
        kernels.emplace_back("AVX-512", stackwarp::displacement::compute_displacement_field_avx512);
#endif
#if STACKWARP_NEON
    kernels.emplace_back("NEON", stackwarp::displacement::compute_displacement_field_neon);
#endif
    return kernels;
}

// Both results of one interior pixel.
struct Shift {
    std::uint64_t column, row;
};

constexpr Shift kZeros = {0, 0};
constexpr Shift kNaNs = {kNaNResult, kNaNResult};

struct Case {
    const char *what;
    std::uint64_t special;  // the feature's bits at (5, 5), in channel `channel`
    int channel;
    double sigma;
    // At (5, 5), (5, 6), (6, 5), (6, 6); +0 elsewhere, unless every pixel is NaN.
    Shift near[4];
    bool all_nan;
};

std::vector<Case> cases() {
    // An infinite feature with sigma < 0: its edges weigh exp(-Inf) = +0.
    // At (5, 5) all eight do: the denominator is 1 and both sums +0. Its
    // neighbours keep seven weights of 1 and one of 0, so every normalised
    // weight is 1/8 and the sums are exact: the weight lost at offset
    // (row, column) moves each result by -offset / 8 (a zero result +0).
    const Shift infinite_near[4] = {kZeros, {bits(0.125), 0}, {0, bits(0.125)}, {bits(0.125), bits(0.125)}};
    std::vector<Case> all;
    const std::pair<const char *, std::uint64_t> nans[] = {{"NaN", 0x7ff8000000000000u},
                                                           {"-NaN", 0xfff8000000000000u},
                                                           {"NA", 0x7ff840f440000000u},
                                                           {"signalling NaN", 0x7ff0000000000badu},
                                                           {"negative NaN with a payload", 0xfff80000000dead1u}};
    for (const auto &[name, pattern] : nans) {
        for (int channel = 0; channel < 3; ++channel) {
            all.push_back({name, pattern, channel, -1.0, {kNaNs, kNaNs, kNaNs, kNaNs}, false});
            all.push_back({name, pattern, channel, 0.5, {kNaNs, kNaNs, kNaNs, kNaNs}, false});
        }
    }
    for (std::uint64_t infinity : {0x7ff0000000000000u, 0xfff0000000000000u}) {
        const char *name = infinity >> 63 ? "-Inf" : "Inf";
        all.push_back({name, infinity, 1, -1.0,
                       {infinite_near[0], infinite_near[1], infinite_near[2], infinite_near[3]}, false});
        // sigma > 0: exp(+Inf) = Inf, and Inf / Inf is NaN.
        all.push_back({name, infinity, 2, 2.0, {kNaNs, kNaNs, kNaNs, kNaNs}, false});
    }
    // sigma 0: 0 / 0 in every exponent; sigma NaN: NaN everywhere.
    all.push_back({"nothing special, sigma 0", bits(0.375), 0, 0.0, {kNaNs, kNaNs, kNaNs, kNaNs}, true});
    all.push_back({"nothing special, sigma -0", bits(0.375), 0, -0.0, {kNaNs, kNaNs, kNaNs, kNaNs}, true});
    all.push_back({"nothing special, sigma NaN", bits(0.375), 0, from_bits(0xfff8000000000123u),
                   {kNaNs, kNaNs, kNaNs, kNaNs}, true});
    all.push_back({"nothing special", bits(0.375), 0, -1.0, {kZeros, kZeros, kZeros, kZeros}, false});
    return all;
}

bool in_frame(std::int64_t r, std::int64_t c) { return r < 5 || r >= kRows - 5 || c < 5 || c >= kCols - 5; }

Shift expected_at(const Case &c, std::int64_t r, std::int64_t col) {
    if (c.all_nan) return kNaNs;
    if ((r == 5 || r == 6) && (col == 5 || col == 6)) return c.near[(r - 5) * 2 + (col - 5)];
    return kZeros;
}

TEST(DisplacementNaNResults, EveryPathGivesTheOneNaNAtEveryAddress) {
    const std::size_t plane = static_cast<std::size_t>(kRows) * kCols;
    for (const Case &c : cases()) {
        std::vector<double> features(3 * plane, 0.375);
        features[static_cast<std::size_t>(kSpecialAt) + plane * static_cast<std::size_t>(c.channel)] =
            from_bits(c.special);
        for (const auto &[name, kernel] : kernels_the_cpu_has()) {
            for (std::size_t in_offset = 0; in_offset < 8; ++in_offset) {
                std::vector<double> feature_storage;
                double *placed_features = placed(feature_storage, features.size(), in_offset);
                std::copy(features.begin(), features.end(), placed_features);
                for (std::size_t out_offset = 0; out_offset < 8; ++out_offset) {
                    std::vector<double> column_storage, row_storage;
                    double *column = placed(column_storage, plane, out_offset);
                    double *row = placed(row_storage, plane, (out_offset + 3) % 8);
                    std::vector<double> scratch(displacement_scratch_doubles(kRows, kCols));
                    kernel(placed_features, kRows, kCols, c.sigma, column, row, scratch.data());
                    for (std::int64_t col = 0; col < kCols; ++col) {
                        for (std::int64_t r = 0; r < kRows; ++r) {
                            const std::int64_t at = r + kRows * col;
                            const Shift want = in_frame(r, col)
                                                   ? Shift{unwritten::kBits, unwritten::kBits}
                                                   : expected_at(c, r, col);
                            const Shift got = {bits(column[at]), bits(row[at])};
                            if (got.column == want.column && got.row == want.row) continue;
                            ADD_FAILURE() << name << " path, " << c.what << " in channel " << c.channel
                                          << ", sigma " << c.sigma << ", features " << in_offset
                                          << " and outputs " << out_offset << " doubles past a line, at row " << r
                                          << ", column " << col << ": got " << hex(got.column) << " "
                                          << hex(got.row) << ", expected " << hex(want.column) << " "
                                          << hex(want.row);
                            return;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
