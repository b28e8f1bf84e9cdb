// The displacement kernel on plain buffers. Expected values are worked by
// hand: single differing pixels whose weights and sums can be followed term
// by term in the order docs/exactness.md gives, and images whose results are exact.
#include "compute_displacement_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "double_bits.h"
#include "unwritten.h"

namespace {

// The weights e^1, e^-1, e^-2 correctly rounded, from MPFR.
constexpr double kExpOne = 0x1.5bf0a8b145769p+1;
constexpr double kExpMinusOne = 0x1.78b56362cef38p-2;
constexpr double kExpMinusTwo = 0x1.152aaa3bf81ccp-3;

using double_bits::bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The unwritten marker, a signalling NaN the kernel cannot produce (its
// results lie in (-1, 1) or are quiet NaNs), to see which elements it wrote.
const double kUnwritten = unwritten::marker();
using unwritten::is_unwritten;
using unwritten::is_written_nan;

// The neighbours as (row offset, column offset), in the order the kernel
// visits them.
const int kRowOffset[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
const int kColumnOffset[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// A rows x cols x 3 feature image, zero unless set, and the two outputs
// prefilled with kUnwritten.
struct Field {
    std::int32_t rows, cols;
    std::vector<double> features, column, row;

    Field(std::int32_t m, std::int32_t n)
        : rows(m), cols(n), features(3 * static_cast<std::size_t>(m) * n, 0.0),
          column(static_cast<std::size_t>(m) * n, kUnwritten), row(static_cast<std::size_t>(m) * n, kUnwritten) {}

    std::size_t at(int r, int c) const { return static_cast<std::size_t>(r) + static_cast<std::size_t>(rows) * c; }
    double &feature(int r, int c, int k) { return features[at(r, c) + static_cast<std::size_t>(rows) * cols * k]; }
    bool interior(int r, int c) const { return r >= 5 && r < rows - 5 && c >= 5 && c < cols - 5; }

    void run(double sigma) {
        // Exactly the scratch the kernel asks for, so that AddressSanitizer
        // sees any use beyond it.
        std::vector<double> scratch(displacement_scratch_doubles(rows, cols));
        compute_displacement_field(features.data(), rows, cols, sigma, column.data(), row.data(), scratch.data());
    }
};

// Channel values that vary from pixel to pixel without any pattern that
// would make weights coincide.
void fill_irregular(Field &f, double scale) {
    for (std::size_t i = 0; i < f.features.size(); ++i) f.features[i] = scale * std::sin(0.7 * i + 0.3 * (i % 7));
}

void expect_frame_unwritten(const Field &f) {
    for (int c = 0; c < f.cols; ++c)
        for (int r = 0; r < f.rows; ++r)
            if (!f.interior(r, c)) {
                EXPECT_TRUE(is_unwritten(f.column[f.at(r, c)])) << "column output at (" << r << ", " << c << ")";
                EXPECT_TRUE(is_unwritten(f.row[f.at(r, c)])) << "row output at (" << r << ", " << c << ")";
            }
}

TEST(DisplacementKernel, FlatImageGivesExactlyZeroEverywhereInside) {
    // Every raw weight is exp(0) = 1, the denominator 9, and the eight
    // products of 1/9 with the offsets cancel exactly in table order.
    for (double sigma : {-0.7, 2.5, -1e300, 1e-300}) {
        Field f(13, 12);
        for (int c = 0; c < f.cols; ++c)
            for (int r = 0; r < f.rows; ++r) {
                f.feature(r, c, 0) = 0.3;
                f.feature(r, c, 1) = -2.0;
                f.feature(r, c, 2) = 7.0;
            }
        f.run(sigma);
        for (int c = 5; c < 7; ++c)
            for (int r = 5; r < 8; ++r) {
                EXPECT_EQ(f.column[f.at(r, c)], 0.0) << "sigma " << sigma;
                EXPECT_EQ(f.row[f.at(r, c)], 0.0) << "sigma " << sigma;
            }
        expect_frame_unwritten(f);
    }
}

// Pixel (5, 5) with all features 0 except channel 0 of one neighbour, which
// is 1: that neighbour has distance D = 1 and raw weight w = exp(1 / sigma),
// the other seven have weight 1.
Field one_differing_neighbour(int dr, int dc, double sigma) {
    Field f(13, 12);
    f.feature(5 + dr, 5 + dc, 0) = 1.0;
    f.run(sigma);
    return f;
}

TEST(DisplacementKernel, NeighbourToTheRightOrBelowFollowsTheSumsTermByTerm) {
    // The output along the neighbour's offset (column for a neighbour to the
    // right, row for one below), summed term by term in table order with
    // p = 1 / denominator and q = w / denominator; the other output is 0.
    struct Case {
        const char *neighbour;
        int dr, dc;
        double sigma, w;
        double raw_sum;  // the eight raw weights in table order
        double (*moving)(double p, double q);
        double approximately;  // where the sign of sigma sends the pixel
    };
    const Case cases[] = {
        // Entry 6: six 1s, then w, then 1. Column offsets -1, -1, -1, 0, 0,
        // +1, +1, +1: the zero terms leave the running sum unchanged.
        {"right", 0, +1, -1.0, kExpMinusOne, (6.0 + kExpMinusOne) + 1.0,
         [](double p, double q) { return ((((-p - p) - p) + p) + q) + p; }, -0.0755413080784139},
        {"right", 0, +1, +1.0, kExpOne, (6.0 + kExpOne) + 1.0,
         [](double p, double q) { return ((((-p - p) - p) + p) + q) + p; }, 0.160313178544782},
        // Entry 4: four 1s, w, three 1s. Row offsets -1, 0, +1, -1, +1, -1,
        // 0, +1.
        {"below", +1, 0, -1.0, kExpMinusOne, (((4.0 + kExpMinusOne) + 1.0) + 1.0) + 1.0,
         [](double p, double q) { return (((-p + p) - p) + q) - p + p; }, -0.0755413080784139},
    };
    for (const Case &c : cases) {
        const Field f = one_differing_neighbour(c.dr, c.dc, c.sigma);
        const double denominator = c.raw_sum + 1.0;
        const double p = 1.0 / denominator;
        const double q = c.w / denominator;
        const double moving = c.dc != 0 ? f.column[f.at(5, 5)] : f.row[f.at(5, 5)];
        const double still = c.dc != 0 ? f.row[f.at(5, 5)] : f.column[f.at(5, 5)];
        EXPECT_EQ(bits(moving), bits(c.moving(p, q))) << c.neighbour << ", sigma " << c.sigma;
        // Along the other axis q sits under a zero offset: the sum returns to
        // exactly 0 after every pair.
        EXPECT_EQ(still, 0.0) << c.neighbour << ", sigma " << c.sigma;
        EXPECT_NEAR(moving, (c.w - 1.0) / (8.0 + c.w), 4e-16) << c.neighbour << ", sigma " << c.sigma;
        // A negative sigma moves the pixel away from a differing neighbour,
        // a positive one towards it.
        EXPECT_NEAR(moving, c.approximately, 1e-15) << c.neighbour << ", sigma " << c.sigma;
    }
}

TEST(DisplacementKernel, EachNeighbourAndEachChannelLandsAtItsOffset) {
    // D sums the squared differences of all three channels: (1, 2, 3) gives
    // D = 14, and with sigma = -7 a weight of exp(-2). The displacement of a
    // single differing neighbour at offset (dr, dc) is (dc, dr) (w - 1) / (8 + w).
    struct Difference {
        double values[3];
        double sigma;
        double weight;
    };
    const std::vector<Difference> differences = {
        {{1, 0, 0}, -1.0, kExpMinusOne}, {{0, 1, 0}, -1.0, kExpMinusOne}, {{0, 0, -1}, 1.0, kExpOne},
        {{1, 2, 3}, -7.0, kExpMinusTwo}, {{-3, 1, 2}, 14.0, kExpOne},
    };
    for (const Difference &d : differences) {
        for (int l = 0; l < 8; ++l) {
            // Centre (5, 5): the neighbours above and to the left lie in the frame
            // and are read all the same.
            Field f(13, 12);
            for (int k = 0; k < 3; ++k) f.feature(5 + kRowOffset[l], 5 + kColumnOffset[l], k) = d.values[k];
            f.run(d.sigma);
            const double shift = (d.weight - 1.0) / (8.0 + d.weight);
            EXPECT_NEAR(f.column[f.at(5, 5)], kColumnOffset[l] * shift, 1e-15) << "neighbour " << l << ", sigma " << d.sigma;
            EXPECT_NEAR(f.row[f.at(5, 5)], kRowOffset[l] * shift, 1e-15) << "neighbour " << l << ", sigma " << d.sigma;
        }
    }
}

TEST(DisplacementKernel, WritesExactlyTheInterior) {
    struct Size {
        std::int32_t rows, cols;
    };
    for (const Size s : {Size{11, 11}, Size{12, 11}, Size{11, 13}, Size{17, 14}}) {
        Field f(s.rows, s.cols);
        fill_irregular(f, 0.8);
        f.run(-0.5);
        std::size_t written = 0;
        for (int c = 0; c < f.cols; ++c)
            for (int r = 0; r < f.rows; ++r) {
                if (!f.interior(r, c)) continue;
                for (double v : {f.column[f.at(r, c)], f.row[f.at(r, c)]}) {
                    EXPECT_TRUE(v > -1.0 && v < 1.0) << v << " at (" << r << ", " << c << ")";
                }
                ++written;
            }
        EXPECT_EQ(written, static_cast<std::size_t>(s.rows - 10) * (s.cols - 10));
        expect_frame_unwritten(f);
    }
    // 11 x 11: the one element written is (5, 5).
    Field f(11, 11);
    fill_irregular(f, 0.8);
    f.run(-0.5);
    for (std::size_t i = 0; i < f.column.size(); ++i) {
        EXPECT_EQ(!is_unwritten(f.column[i]), i == 5 + 11 * 5) << "element " << i;
        EXPECT_EQ(!is_unwritten(f.row[i]), i == 5 + 11 * 5) << "element " << i;
    }
}

TEST(DisplacementKernel, TenOrFewerRowsOrColumnsWriteNothing) {
    struct Size {
        std::int32_t rows, cols;
    };
    const std::vector<Size> sizes = {{10, 20}, {20, 10}, {10, 10}, {0, 0}, {0, 30}, {30, 0}, {1, 1},
                                     {-3, 20}, {20, -3}, {INT32_MIN, 20}, {20, INT32_MIN}};
    std::vector<double> features(3 * 30 * 30);
    for (std::size_t i = 0; i < features.size(); ++i) features[i] = std::sin(1.0 + i);
    for (const Size s : sizes) {
        std::vector<double> column(30 * 30, kUnwritten), row(30 * 30, kUnwritten);
        // Without an interior pixel there is no scratch; a null pointer must do.
        std::vector<double> scratch(displacement_scratch_doubles(s.rows, s.cols));
        double *const given = scratch.empty() ? nullptr : scratch.data();
        compute_displacement_field(features.data(), s.rows, s.cols, -1.0, column.data(), row.data(), given);
        for (std::size_t i = 0; i < column.size(); ++i) {
            ASSERT_TRUE(is_unwritten(column[i])) << s.rows << " x " << s.cols << ", element " << i;
            ASSERT_TRUE(is_unwritten(row[i])) << s.rows << " x " << s.cols << ", element " << i;
        }
    }
}

TEST(DisplacementKernel, NeedsScratchOnlyWhenThereIsAnInteriorPixel) {
    for (std::int32_t size : {INT32_MIN, -1, 0, 1, 10}) {
        EXPECT_EQ(displacement_scratch_doubles(size, 30), 0u) << size;
        EXPECT_EQ(displacement_scratch_doubles(30, size), 0u) << size;
        // Many rows and no interior column: a caller must not be sent to
        // allocate for work that is never done.
        EXPECT_EQ(displacement_scratch_doubles(INT32_MAX, size), 0u) << size;
    }
    // That it is enough is checked by AddressSanitizer in every test here;
    // the count for the most rows must not wrap.
    EXPECT_GE(displacement_scratch_doubles(INT32_MAX, 11), std::size_t{INT32_MAX});
}

TEST(DisplacementKernel, WeightsThatAllUnderflowGiveZeroNotNaN) {
    // Pixel (6, 6) lies at D = 10^6 from all its neighbours; with sigma = -1
    // every raw weight is exp(-10^6) = 0, the denominator exactly 1.
    Field f(13, 12);
    f.feature(6, 6, 1) = 1e3;
    f.run(-1.0);
    EXPECT_EQ(f.column[f.at(6, 6)], 0.0);
    EXPECT_EQ(f.row[f.at(6, 6)], 0.0);
    // Its neighbour (5, 5) sees it at offset (+1, +1) with weight 0 and the
    // other seven at weight 1: denominator 8, every term a multiple of 1/8,
    // every partial sum exact. Dc = (-3 + 2) / 8, Dr = (-3 + 2) / 8.
    EXPECT_EQ(f.column[f.at(5, 5)], -0.125);
    EXPECT_EQ(f.row[f.at(5, 5)], -0.125);
    // (7, 5) sees it at (-1, +1).
    EXPECT_EQ(f.column[f.at(7, 5)], -0.125);
    EXPECT_EQ(f.row[f.at(7, 5)], 0.125);
}

TEST(DisplacementKernel, ZeroSigmaMakesEveryInteriorResultNaN) {
    // 0 / 0 in the exponent where a neighbour equals the pixel, an infinite
    // weight and so inf / inf where it differs.
    Field f(14, 13);
    fill_irregular(f, 1.0);
    for (int c = 0; c < 13; ++c) f.feature(8, c, 0) = f.feature(8, c, 1) = f.feature(8, c, 2) = 0.0;
    for (int c = 0; c < 13; ++c) f.feature(9, c, 0) = f.feature(9, c, 1) = f.feature(9, c, 2) = 0.0;
    f.run(0.0);
    for (int c = 5; c < 8; ++c)
        for (int r = 5; r < 9; ++r) {
            EXPECT_TRUE(is_written_nan(f.column[f.at(r, c)])) << "(" << r << ", " << c << ")";
            EXPECT_TRUE(is_written_nan(f.row[f.at(r, c)])) << "(" << r << ", " << c << ")";
        }
    expect_frame_unwritten(f);
}

TEST(DisplacementKernel, AnOverflowingWeightMakesBothResultsNaN) {
    // Pixel (7, 6) at D = 900 from everything around it: exp(900) = inf.
    Field f(15, 13);
    f.feature(7, 6, 0) = 30.0;
    f.run(1.0);
    for (int c = 5; c < 8; ++c)
        for (int r = 5; r < 10; ++r) {
            const bool touches = std::abs(r - 7) <= 1 && std::abs(c - 6) <= 1;
            EXPECT_EQ(is_written_nan(f.column[f.at(r, c)]), touches) << "(" << r << ", " << c << ")";
            EXPECT_EQ(is_written_nan(f.row[f.at(r, c)]), touches) << "(" << r << ", " << c << ")";
        }
    // (7, 5) has the infinite weight under row offset 0, (6, 6) under column
    // offset 0: the NaN still reaches both sums.
    EXPECT_TRUE(is_written_nan(f.row[f.at(7, 5)]));
    EXPECT_TRUE(is_written_nan(f.column[f.at(6, 6)]));
}

TEST(DisplacementKernel, ANaNFeatureReachesEveryBlockThatHoldsIt) {
    for (int k = 0; k < 3; ++k) {
        Field f(15, 14);
        fill_irregular(f, 0.5);
        f.feature(5, 7, k) = kNaN;  // on the interior's first row
        f.run(-0.3);
        for (int c = 5; c < 9; ++c)
            for (int r = 5; r < 10; ++r) {
                const bool holds = std::abs(r - 5) <= 1 && std::abs(c - 7) <= 1;
                EXPECT_EQ(is_written_nan(f.column[f.at(r, c)]), holds) << "channel " << k << " (" << r << ", " << c << ")";
                EXPECT_EQ(is_written_nan(f.row[f.at(r, c)]), holds) << "channel " << k << " (" << r << ", " << c << ")";
            }
        expect_frame_unwritten(f);
    }
}

}  // namespace
