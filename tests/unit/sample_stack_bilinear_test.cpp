// The sampler on plain buffers. Expected values are worked by hand, or formed
// in the test from the weight formulas with the grouping docs/exactness.md gives.
#include "sample_stack_bilinear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "double_bits.h"
#include "unwritten.h"

namespace {

using double_bits::bits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A value the sampler cannot produce, to see which elements it wrote.
const double kUnwritten = unwritten::marker();
using unwritten::is_written_nan;

// A NaN with a payload of its own, to tell the fill value apart from a NaN
// that arithmetic produced.
double payload_nan() {
    const std::uint64_t b = 0x7ff8000000c0ffeeULL;
    return double_bits::from_bits(b);
}

struct Stack {
    std::int32_t rows, cols, images;
    std::vector<double> data;
};

// 3 x 4 image with I(r, c) = 10 r + c (1-based).
Stack grid_image() {
    Stack s{3, 4, 1, {}};
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 3; ++r) s.data.push_back(10.0 * r + c);
    return s;
}

std::vector<double> sample(const Stack &s, const std::vector<double> &x, const std::vector<double> &y,
                           double fill = kNaN) {
    std::vector<double> out(x.size() * static_cast<std::size_t>(s.images), kUnwritten);
    sample_stack_bilinear(s.data.data(), x.data(), y.data(), out.data(), static_cast<std::int32_t>(x.size()),
                          s.rows, s.cols, s.images, fill);
    return out;
}

// The value docs/exactness.md gives for a cell whose four pixels lie in the image.
double readme_value(double fx, double fy, double tl_pixel, double bl_pixel, double tr_pixel, double br_pixel) {
    const double q = fx * fy;
    const double tl = ((1.0 + q) - fy) - fx;
    const double bl = fy - q;
    const double tr = fx - q;
    return ((bl * bl_pixel + tl * tl_pixel) + tr * tr_pixel) + q * br_pixel;
}

TEST(SamplerTest, GridPointsGiveTheirPixelExactly) {
    const Stack s = grid_image();
    std::vector<double> x, y;
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 3; ++r) {
            x.push_back(c);
            y.push_back(r);
        }
    EXPECT_EQ(sample(s, x, y), s.data);
}

TEST(SamplerTest, InteriorPointsFollowTheWeightFormulas) {
    const Stack s = grid_image();
    // Binary fractions, worked by hand: fx = 0.25, fy = 0.5 at cell (1, 2):
    // weights 0.375, 0.375, 0.125, 0.125 on 12, 22, 13, 23.
    EXPECT_EQ(sample(s, {2.25}, {1.5}), std::vector<double>{17.25});

    // Fractions that round: the value must carry the rounding of the
    // grouping of docs/exactness.md, which for these points differs from the textbook
    // product form (1 - fx)(1 - fy) in at least one case.
    Stack noisy{3, 4, 1, {0.1, 0.7, 1.3, 2.9, -0.3, 1e-3, 3.3, 0.11, 5.5, -7.25, 1.0 / 3.0, 2.0 / 7.0}};
    const std::vector<double> x = {1.1, 1.7, 2.3, 3.9, 2.05, 1.0 + 1.0 / 3.0, 3.999999};
    const std::vector<double> y = {1.3, 2.9, 1.01, 2.5, 1.77, 2.0 / 3.0 + 1.0, 2.999999};
    const std::vector<double> got = sample(noisy, x, y);
    bool grouping_matters = false;
    for (std::size_t p = 0; p < x.size(); ++p) {
        const int c = static_cast<int>(std::floor(x[p])), r = static_cast<int>(std::floor(y[p]));
        const double fx = x[p] - c, fy = y[p] - r;
        auto at = [&](int rr, int cc) { return noisy.data[(rr - 1) + 3 * (cc - 1)]; };
        const double want = readme_value(fx, fy, at(r, c), at(r + 1, c), at(r, c + 1), at(r + 1, c + 1));
        EXPECT_EQ(bits(got[p]), bits(want)) << "point " << p;
        const double textbook = (1 - fx) * (1 - fy) * at(r, c) + fy * (1 - fx) * at(r + 1, c) +
                                fx * (1 - fy) * at(r, c + 1) + fx * fy * at(r + 1, c + 1);
        grouping_matters |= bits(textbook) != bits(want);
    }
    EXPECT_TRUE(grouping_matters) << "these points do not tell the groupings apart";
}

TEST(SamplerTest, LastColumnAndRowMoveTheCellInward) {
    const Stack s = grid_image();
    // x = Cols: columns 3 and 4 with fx = 1; y = 1.5 between rows 1 and 2 of column 4.
    // y = Rows: rows 2 and 3 with fy = 1. Both: exactly I(3, 4).
    const std::vector<double> got = sample(s, {4.0, 2.5, 4.0, 4.0}, {1.5, 3.0, 3.0, 1.0});
    EXPECT_EQ(got[0], 19.0);  // (14 + 24) / 2
    EXPECT_EQ(got[1], 32.5);  // (32 + 33) / 2
    EXPECT_EQ(got[2], 34.0);
    EXPECT_EQ(got[3], 14.0);

    // On the last column the left column keeps the residue ((1 + fy) - fy) - 1
    // as its weight, formed and applied like any other.
    for (double y : {1.1, 1.3, 1.6, 1.7, 2.2, 2.9}) {
        const double fy = y - std::floor(y);
        const int r = static_cast<int>(std::floor(y));
        const double want = readme_value(1.0, fy, s.data[(r - 1) + 3 * 2], s.data[r + 3 * 2],
                                         s.data[(r - 1) + 3 * 3], s.data[r + 3 * 3]);
        EXPECT_EQ(bits(sample(s, {4.0}, {y})[0]), bits(want)) << "y = " << y;
    }
}

TEST(SamplerTest, NonFinitePixelsOfTheCellReachTheResultEvenAtZeroWeight) {
    for (double bad : {kInf, -kInf, kNaN}) {
        Stack s = grid_image();
        s.data[0 + 3 * 2] = bad;  // I(1, 3)
        // On the grid at (1, 2) I(1, 3) has weight 0; at x = Cols the cell
        // moves onto column 3 and I(1, 3) has weight 0 again.
        const std::vector<double> got = sample(s, {2.0, 4.0, 4.0, 2.0}, {1.0, 1.0, 2.0, 2.0});
        EXPECT_TRUE(is_written_nan(got[0]));
        EXPECT_TRUE(is_written_nan(got[1]));
        EXPECT_EQ(got[2], 24.0);  // cell rows 2 and 3, away from I(1, 3)
        EXPECT_EQ(got[3], 22.0);
    }
}

TEST(SamplerTest, PointsOutsideGetTheFillInEveryImage) {
    Stack s = grid_image();
    s.images = 3;
    const std::vector<double> one = s.data;
    s.data.insert(s.data.end(), one.begin(), one.end());
    s.data.insert(s.data.end(), one.begin(), one.end());
    const double eps = 1e-9;
    const std::vector<double> x = {0.999, 4 + eps, 2, 2, kNaN, kInf, -kInf, 2, 2, 2, 1e12, -1e12, 2, 0.0, -0.5};
    const std::vector<double> y = {2, 2, 0.999, 3 + eps, 2, 2, 2, kNaN, kInf, -kInf, 2, 2, 1e12, 0.0, 2};
    const std::vector<double> got = sample(s, x, y, payload_nan());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(bits(got[i]), bits(payload_nan())) << "element " << i;
    // Any fill is handed through as it is.
    EXPECT_EQ(sample(s, {0.5}, {2}, -7.5), (std::vector<double>{-7.5, -7.5, -7.5}));

    // The edges themselves are inside.
    EXPECT_EQ(sample(s, {1.0, 4.0, 1.0}, {1.0, 3.0, 3.0}),
              (std::vector<double>{11, 34, 31, 11, 34, 31, 11, 34, 31}));
}

TEST(SamplerTest, EveryImageOfAStackMatchesSamplingItAlone) {
    const std::int32_t rows = 5, cols = 6;
    const std::vector<double> x = {1, 1.5, 6, 6, 3.25, 0.5, 2.75, 5.999, kNaN, 4.5, 1.0 + 1e-15};
    const std::vector<double> y = {1, 5, 2.5, 5, 4.75, 2, 1.125, 4.999, 3, 5.5, 3.3};
    for (std::int32_t k : {1, 4, 5, 7}) {
        Stack stack{rows, cols, k, {}};
        for (int i = 0; i < rows * cols * k; ++i) stack.data.push_back(std::sin(0.37 * i) * (i % 5 + 1));
        stack.data[7] = kInf;        // a non-finite pixel in the first image
        stack.data.back() = kNaN;    // and in the last
        const std::vector<double> all = sample(stack, x, y);
        for (std::int32_t image = 0; image < k; ++image) {
            Stack alone{rows, cols, 1,
                        std::vector<double>(stack.data.begin() + image * rows * cols,
                                            stack.data.begin() + (image + 1) * rows * cols)};
            const std::vector<double> single = sample(alone, x, y);
            for (std::size_t p = 0; p < x.size(); ++p) {
                const double v = all[p + x.size() * image];
                EXPECT_TRUE(bits(v) == bits(single[p]) || (is_written_nan(v) && is_written_nan(single[p])))
                    << "K = " << k << ", image " << image << ", point " << p;
            }
        }
    }
}

TEST(SamplerTest, OneRowOneColumnAndOnePixelImagesInterpolateAlongWhatTheyHave) {
    // Each buffer is exactly the image's size, so a read beyond it is caught
    // by AddressSanitizer.
    const Stack row{1, 3, 1, {10, 20, 40}};
    EXPECT_EQ(sample(row, {1, 1.5, 2.25, 3}, {1, 1, 1, 1}), (std::vector<double>{10, 15, 25, 40}));
    const Stack column{3, 1, 1, {10, 20, 40}};
    EXPECT_EQ(sample(column, {1, 1, 1, 1}, {1, 1.5, 2.25, 3}), (std::vector<double>{10, 15, 25, 40}));
    const Stack pixel{1, 1, 2, {7, -kInf}};
    EXPECT_EQ(sample(pixel, {1}, {1}), (std::vector<double>{7, -kInf}));

    // Away from their one row or column such images have nothing inside.
    const std::vector<double> off_row = sample(row, {2, 2}, {0.5, 1.5});
    EXPECT_TRUE(is_written_nan(off_row[0]) && is_written_nan(off_row[1]));
    const std::vector<double> off_pixel = sample(pixel, {1.5, 1}, {1, 1.5});
    EXPECT_TRUE(is_written_nan(off_pixel[0]) && is_written_nan(off_pixel[3]));

    // The inside pixels' products are all formed: an infinite neighbour at
    // zero weight still gives NaN.
    const Stack infinite_row{1, 3, 1, {10, 20, kInf}};
    EXPECT_TRUE(is_written_nan(sample(infinite_row, {2}, {1})[0]));
}

TEST(SamplerTest, NoPointsOrNoImagesWriteNothing) {
    const Stack s = grid_image();
    double untouched = kUnwritten;
    sample_stack_bilinear(s.data.data(), nullptr, nullptr, &untouched, 0, 3, 4, 1, kNaN);
    EXPECT_TRUE(unwritten::is_unwritten(untouched));

    const double x[] = {2.0, 0.0}, y[] = {2.0, 0.0};
    sample_stack_bilinear(s.data.data(), x, y, &untouched, 2, 3, 4, 0, kNaN);
    EXPECT_TRUE(unwritten::is_unwritten(untouched));

    // A host may give no data pointer at all for an empty stack and an empty
    // output; with no images nothing may be formed from either (the
    // sanitizers see a null pointer offset).
    sample_stack_bilinear(nullptr, x, y, nullptr, 2, 3, 4, 0, kNaN);
}

}  // namespace
