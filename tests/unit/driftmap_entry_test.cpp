// driftmap's mexFunction through the test host: the calls it refuses, the
// outputs' shapes, which slots and elements are written, and what of the
// inputs is read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "mex_host.h"
#include "double_bits.h"
#include "expect_refused.h"
#include "test_host.h"
#include "unwritten.h"

namespace {

// The weight e^-1 correctly rounded, from MPFR.
constexpr double kExpMinusOne = 0x1.78b56362cef38p-2;

using double_bits::bits;

using test_host::ClassId;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Inputs = std::vector<const mxArray *>;

mxArray *doubles(std::vector<std::size_t> dims) { return test_host::make_array(ClassId::Double, std::move(dims)); }
mxArray *scalar(double v) { return test_host::make_scalar(v); }
Inputs with_sizes(const mxArray *features, const mxArray *m, const mxArray *n) {
    return {features, m, n, scalar(0), scalar(-1)};
}

std::vector<std::uint64_t> bits_of(mxArray *array) {
    std::vector<std::uint64_t> out;
    for (double v : test_host::data_of(array)) out.push_back(bits(v));
    return out;
}

class DriftmapEntryTest : public ::testing::Test {
  protected:
    void SetUp() override { test_host::reset(); }
    void TearDown() override { test_host::reset(); }
};

TEST_F(DriftmapEntryTest, RefusesEveryCallOfItsTableWithItsMessageAndLeavesNoTrace) {
    refusals::expect_every_call_refused(mexFunction, "driftmap");
}

struct ShapeCase {
    double m, n;
    std::size_t rows, cols;
};

// Features' data is asked for only when a pixel lies inside the frame 5
// pixels wide (11 rows and 11 columns at least), as a host may have to make
// it first.
TEST_F(DriftmapEntryTest, ShapesBothOutputsFromMAndNTruncatedTowardZeroAndReadsFeaturesOnlyForAnInterior) {
    const std::vector<ShapeCase> cases = {
        {12.9, 11.999, 12, 11}, {-0.5, 11, 0, 11}, {11, -0.99, 11, 0}, {0, 0, 0, 0},
        {3, 4, 3, 4},           {10.5, 30, 10, 30}, {2147483647.5, 0, 2147483647, 0},
        {11, 11, 11, 11},       {30, 10.9, 30, 10},
    };
    for (const ShapeCase &c : cases) {
        test_host::reset();
        const std::size_t needed = 3 * c.rows * c.cols;
        // Features as one row: its own shape plays no part.
        const Inputs inputs = with_sizes(doubles({1, needed}), scalar(c.m), scalar(c.n));
        const test_host::CallResult result = test_host::call(mexFunction, 2, inputs);
        ASSERT_FALSE(result.error.has_value()) << *result.error;
        for (mxArray *out : result.slots) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(test_host::dims_of(out), (std::vector<std::size_t>{c.rows, c.cols})) << c.m << " x " << c.n;
            EXPECT_EQ(test_host::class_of(out), ClassId::Double);
            EXPECT_FALSE(test_host::is_complex(out));
            for (double v : test_host::data_of(out)) EXPECT_EQ(v, 0.0);
        }
        EXPECT_EQ(test_host::data_fetched(inputs[0]), c.rows >= 11 && c.cols >= 11) << c.m << " x " << c.n;
    }
}

// A 13 x 12 image, zero except channel 0 of pixel (6, 5), which is 1, given
// the sizes dims and followed by extra NaN elements.
mxArray *one_bright_pixel(std::vector<std::size_t> dims = {13, 12, 3}, std::size_t extra = 0) {
    std::size_t n = 3 * 13 * 12 + extra;
    std::vector<double> values(n, 0.0);
    values[6 + 13 * 5] = 1.0;
    for (std::size_t i = 3 * 13 * 12; i < n; ++i) values[i] = kNaN;
    return test_host::make_double(std::move(dims), std::move(values));
}

Inputs bright_pixel_call() { return {one_bright_pixel(), scalar(13), scalar(12), scalar(0), scalar(-1)}; }

bool in_frame(std::size_t r, std::size_t c, std::size_t rows, std::size_t cols) {
    return r < 5 || c < 5 || r + 5 >= rows || c + 5 >= cols;
}

// Whichever way the host makes the fields, they start full of the marker:
// the kernel writes the interior and the entry point the frame, as +0.0,
// around images with and without an interior, for any number of outputs.
TEST_F(DriftmapEntryTest, WritesEveryElementTheFrameAsPlusZeroAndFreesWhatItTook) {
    const std::vector<std::pair<std::size_t, std::size_t>> sizes = {{13, 12}, {11, 11}, {12, 30}, {30, 12},
                                                                    {10, 40}, {40, 10}, {1, 1}, {11, 10}};
    for (const auto &[rows, cols] : sizes) {
        for (int nlhs : {0, 1, 2}) {
            test_host::reset();
            test_host::set_creation_fill(unwritten::marker());
            // Features that vary, so that the interior is not zero.
            std::vector<double> features(3 * rows * cols);
            for (std::size_t i = 0; i < features.size(); ++i) features[i] = 0.01 * static_cast<double>(i % 37);
            const Inputs inputs = {test_host::make_double({rows, cols, 3}, features),
                                   scalar(static_cast<double>(rows)), scalar(static_cast<double>(cols)), scalar(0),
                                   scalar(-1)};
            const test_host::CallResult result = test_host::call(mexFunction, nlhs, inputs);
            ASSERT_FALSE(result.error.has_value()) << *result.error;
            // Both fields, whether returned or not.
            const std::vector<mxArray *> fields = test_host::created_arrays();
            ASSERT_EQ(fields.size(), 2u);
            for (mxArray *field : fields) {
                const std::vector<double> &values = test_host::data_of(field);
                ASSERT_EQ(values.size(), rows * cols);
                for (std::size_t c = 0; c < cols; ++c) {
                    for (std::size_t r = 0; r < rows; ++r) {
                        const double v = values[r + rows * c];
                        if (in_frame(r, c, rows, cols)) {
                            EXPECT_EQ(bits(v), 0u) << rows << " x " << cols << ", row " << r << ", column " << c;
                        } else {
                            EXPECT_FALSE(unwritten::is_unwritten(v)) << rows << " x " << cols << ", row " << r
                                                                     << ", column " << c;
                        }
                    }
                }
            }
            EXPECT_EQ(test_host::live_allocations(), 0u) << "memory left allocated";
        }
    }
}

TEST_F(DriftmapEntryTest, HandsTheSizesSigmaAndOutputsToTheKernelInOrder) {
    const test_host::CallResult result = test_host::call(mexFunction, 2, bright_pixel_call());
    ASSERT_FALSE(result.error.has_value());
    const std::vector<double> &dx = test_host::data_of(result.slots[0]);
    const std::vector<double> &dy = test_host::data_of(result.slots[1]);
    const double w = kExpMinusOne;
    const double shift = (w - 1.0) / (8.0 + w);  // about -0.076
    // (5, 5) has the bright pixel below it, (6, 6) to its left, (7, 6) up and left.
    EXPECT_NEAR(dx[5 + 13 * 5], 0.0, 1e-16);
    EXPECT_NEAR(dy[5 + 13 * 5], shift, 1e-15);
    EXPECT_NEAR(dx[6 + 13 * 6], -shift, 1e-15);
    EXPECT_NEAR(dy[6 + 13 * 6], 0.0, 1e-16);
    EXPECT_NEAR(dx[7 + 13 * 6], -shift, 1e-15);
    EXPECT_NEAR(dy[7 + 13 * 6], -shift, 1e-15);
    // The frame reads 0, although the bright pixel's
    // neighbour (6, 4) lies in it.
    EXPECT_EQ(dx[6 + 13 * 4], 0.0);
    EXPECT_EQ(dy[6 + 13 * 4], 0.0);
    EXPECT_EQ(dx[1 + 13 * 5], 0.0);
}

TEST_F(DriftmapEntryTest, OneOrNoOutputGivesTheColumnFieldAndLeavesTheSecondSlotAlone) {
    const test_host::CallResult both = test_host::call(mexFunction, 2, bright_pixel_call());
    ASSERT_FALSE(both.error.has_value());
    const std::vector<std::uint64_t> column_field = bits_of(both.slots[0]);
    EXPECT_NE(column_field, bits_of(both.slots[1]));

    for (int nlhs : {0, 1}) {
        test_host::reset();
        Inputs again = bright_pixel_call();
        // Two slots, the second one marked: the host gives a plug-in one slot
        // for one output or none, so the second must stay as it was.
        mxArray *marker = doubles({1, 1});
        mxArray *slots[2] = {nullptr, marker};
        mexFunction(nlhs, slots, static_cast<int>(again.size()), again.data());
        EXPECT_EQ(slots[1], marker) << "nlhs " << nlhs;
        ASSERT_NE(slots[0], nullptr) << "nlhs " << nlhs;
        EXPECT_EQ(bits_of(slots[0]), column_field) << "nlhs " << nlhs;
    }
}

struct SameFieldsCase {
    const char *what;
    std::function<Inputs()> inputs;
};

// Calls that differ from bright_pixel_call only where driftmap looks no
// further: the elements and shape of Features beyond its first 3*M*N
// elements (NaN, so that reading them would show), the fourth input, and
// sigma's elements after its first.
TEST_F(DriftmapEntryTest, LooksOnlyAtTheFirst3MNFeaturesAndTheFirstElementOfSigma) {
    auto with_features = [](mxArray *features) { return Inputs{features, scalar(13), scalar(12), scalar(0), scalar(-1)}; };
    auto with_unused = [](mxArray *unused) { return Inputs{one_bright_pixel(), scalar(13), scalar(12), unused, scalar(-1)}; };
    const std::vector<SameFieldsCase> cases = {
        {"Features as a longer row", [&] { return with_features(one_bright_pixel({1, 3 * 13 * 12 + 5}, 5)); }},
        {"Features with a fourth channel", [&] { return with_features(one_bright_pixel({13, 12, 4}, 13 * 12)); }},
        {"Features 12 x 13 x 3", [&] { return with_features(one_bright_pixel({12, 13, 3}, 0)); }},
        {"unused NaN", [&] { return with_unused(scalar(kNaN)); }},
        {"unused empty", [&] { return with_unused(doubles({0, 0})); }},
        {"unused 5 x 5 x 5", [&] { return with_unused(doubles({5, 5, 5})); }},
        {"unused cell", [&] { return with_unused(test_host::make_array(ClassId::Cell, {2, 2})); }},
        {"unused char", [&] { return with_unused(test_host::make_array(ClassId::Char, {1, 3})); }},
        {"unused too large to hold", [&] { return with_unused(test_host::make_unbacked(ClassId::Double, {3000000000u, 2})); }},
        {"sigma [-1 5 7]",
         [] { return Inputs{one_bright_pixel(), scalar(13), scalar(12), scalar(0), test_host::make_double({1, 3}, {-1, 5, 7})}; }},
    };
    const test_host::CallResult reference = test_host::call(mexFunction, 2, bright_pixel_call());
    ASSERT_FALSE(reference.error.has_value());
    const std::vector<std::uint64_t> column = bits_of(reference.slots[0]), row = bits_of(reference.slots[1]);
    for (const SameFieldsCase &c : cases) {
        const test_host::CallResult result = test_host::call(mexFunction, 2, c.inputs());
        ASSERT_FALSE(result.error.has_value()) << c.what << ": " << *result.error;
        EXPECT_EQ(bits_of(result.slots[0]), column) << c.what;
        EXPECT_EQ(bits_of(result.slots[1]), row) << c.what;
    }
}

TEST_F(DriftmapEntryTest, SigmaIsTakenUncheckedEvenWhenNaN) {
    const Inputs nan_sigma = {one_bright_pixel(), scalar(13), scalar(12), scalar(0), scalar(kNaN)};
    const test_host::CallResult result = test_host::call(mexFunction, 2, nan_sigma);
    ASSERT_FALSE(result.error.has_value());
    const std::vector<double> &dx = test_host::data_of(result.slots[0]);
    EXPECT_TRUE(std::isnan(dx[5 + 13 * 5]));
    EXPECT_EQ(dx[0], 0.0);
}

TEST_F(DriftmapEntryTest, WithoutAnInteriorPixelAsksForNoMemoryHoweverLargeMIs) {
    for (const Inputs &small : {with_sizes(doubles({10, 11, 3}), scalar(10), scalar(11)),
                                with_sizes(doubles({0, 1}), scalar(2147483647), scalar(0))}) {
        const std::size_t before = test_host::allocations_made();
        ASSERT_FALSE(test_host::call(mexFunction, 2, small).error.has_value());
        EXPECT_EQ(test_host::allocations_made(), before);
    }
}

// A host that gives no memory for the edge weights: refused before
// Features' data is asked for and before either field is created.
TEST_F(DriftmapEntryTest, NoMemoryForTheEdgeWeightsEndsTheCallWithItsMessageBeforeAnyWork) {
    test_host::set_failing_calloc(true);
    const Inputs inputs = bright_pixel_call();
    const test_host::CallResult result = test_host::call(mexFunction, 2, inputs);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_FALSE(result.error_from_host);
    EXPECT_EQ(*result.error, "driftmap: Out of memory for the edge weights of one column.");
    EXPECT_EQ(result.error_identifier, "driftmap:outOfMemory");
    EXPECT_EQ(test_host::live_allocations(), 0u);
    EXPECT_EQ(test_host::arrays_created(), 0u);
    EXPECT_FALSE(test_host::data_fetched(inputs[0]));
}

}  // namespace
