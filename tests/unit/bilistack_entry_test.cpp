// bilistack's mexFunction through the test host: the calls it refuses, the
// output's shape, what an accepted call writes and frees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "double_bits.h"
#include "expect_refused.h"
#include "mex_host.h"
#include "test_host.h"
#include "unwritten.h"

namespace {

using double_bits::bits;
using test_host::ClassId;

mxArray *doubles(std::vector<std::size_t> dims) { return test_host::make_array(ClassId::Double, std::move(dims)); }

class BilistackEntryTest : public ::testing::Test {
  protected:
    void SetUp() override { test_host::reset(); }
    void TearDown() override { test_host::reset(); }
};

TEST_F(BilistackEntryTest, RefusesEveryCallOfItsTableWithItsMessageAndLeavesNoTrace) {
    refusals::expect_every_call_refused(mexFunction, "bilistack");
}

struct ShapeCase {
    std::vector<std::size_t> image, x, y, output;
};

// With every point at (0, 0), outside any image, each element gets the fill.
// With no points or no images (an empty output) no input's data is asked
// for, as a host may have to make it first; otherwise every input's is.
TEST_F(BilistackEntryTest, ShapesTheOutputAfterXAndTheStackWritesEveryElementAndFreesWhatItTook) {
    const std::vector<ShapeCase> cases = {
        {{5, 5}, {2, 3}, {3, 2}, {2, 3}},
        {{5, 5}, {2, 3}, {1, 6}, {2, 3}},
        {{5, 5}, {2, 3, 2}, {3, 2, 2}, {2, 6}},
        {{5, 5, 3}, {2, 3}, {2, 3}, {2, 3, 3}},
        {{5, 5, 0}, {2, 3}, {2, 3}, {2, 3, 0}},
        {{5, 5}, {0, 0}, {0, 0}, {0, 0}},
        {{5, 5, 3}, {0, 4}, {4, 0}, {0, 4, 3}},
        {{4, 3, 2, 3}, {1, 2}, {2, 1}, {1, 2, 2, 3}},
        {{4, 3, 1, 2}, {3, 1}, {1, 3}, {3, 1, 1, 2}},
        // No images, though the sizes before the 0 multiply beyond 32 bits.
        {{0, 2, 3, 2147483646, 0}, {1, 1}, {1, 1}, {1, 1, 3, 2147483646, 0}},
        {{2, 2, 0, 65536, 65536}, {1, 2}, {1, 2}, {1, 2, 0, 65536, 65536}},
    };
    for (const ShapeCase &c : cases) {
        // The host fills the first slot whether or not an output is asked for.
        for (int nlhs : {0, 1}) {
            test_host::reset();
            test_host::set_creation_fill(unwritten::marker());
            const std::vector<const mxArray *> inputs = {doubles(c.image), doubles(c.x), doubles(c.y)};
            const test_host::CallResult result = test_host::call(mexFunction, nlhs, inputs);
            ASSERT_FALSE(result.error.has_value()) << *result.error;
            mxArray *output = result.slots[0];
            ASSERT_NE(output, nullptr);
            EXPECT_EQ(test_host::dims_of(output), c.output);
            EXPECT_EQ(test_host::class_of(output), ClassId::Double);
            EXPECT_FALSE(test_host::is_complex(output));
            for (double v : test_host::data_of(output)) ASSERT_FALSE(unwritten::is_unwritten(v));
            EXPECT_EQ(test_host::live_allocations(), 0u) << "memory left allocated";
            const bool samples = !test_host::data_of(output).empty();
            for (const mxArray *input : inputs) EXPECT_EQ(test_host::data_fetched(input), samples);
        }
    }
}

TEST_F(BilistackEntryTest, SamplesEveryImageOfAFourDimensionalStackWithTheHostsNaNOutside) {
    // A 2 x 2 x 2 x 3 stack: image k holds the constant k + 1 except one
    // pixel, so each plane of the output is told apart.
    std::vector<double> values;
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 4; ++i) values.push_back(i == 3 ? 100.0 * (k + 1) : k + 1.0);
    // A NaN of the host's own, which only the fill of a point outside gives.
    const double host_nan = double_bits::from_bits(0xFFF800000000BEEFull);
    test_host::set_nan_value(host_nan);
    test_host::set_creation_fill(unwritten::marker());
    const std::vector<const mxArray *> inputs = {test_host::make_double({2, 2, 2, 3}, values),
                                                 test_host::make_double({1, 3}, {1, 2, 2}),
                                                 test_host::make_double({1, 3}, {1, 2, 3})};
    const test_host::CallResult result = test_host::call(mexFunction, 1, inputs);
    ASSERT_FALSE(result.error.has_value());
    const std::vector<double> &out = test_host::data_of(result.slots[0]);
    ASSERT_EQ(out.size(), 18u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(out[3 * k + 0], k + 1.0);
        EXPECT_EQ(out[3 * k + 1], 100.0 * (k + 1));
        EXPECT_EQ(bits(out[3 * k + 2]), bits(host_nan)) << "y = 3 lies below a two-row image";
    }
}

TEST_F(BilistackEntryTest, PairsXAndYByLinearIndexWhateverTheirShapes) {
    // I(r, c) = 10 r + c on a 3 x 4 image; point p is (X(p), Y(p)).
    std::vector<double> image;
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 3; ++r) image.push_back(10.0 * r + c);
    const std::vector<const mxArray *> inputs = {test_host::make_double({3, 4}, image),
                                                 test_host::make_double({2, 3}, {1, 2, 3, 4, 1, 2}),
                                                 test_host::make_double({3, 2}, {1, 1, 2, 2, 3, 3})};
    const test_host::CallResult result = test_host::call(mexFunction, 1, inputs);
    ASSERT_FALSE(result.error.has_value());
    EXPECT_EQ(test_host::data_of(result.slots[0]), (std::vector<double>{11, 12, 23, 24, 31, 32}));
}

// A host that gives no memory for the size vector: the call is refused with
// bilistack's own message before anything is created, and nothing stays
// allocated.
TEST_F(BilistackEntryTest, NoMemoryForTheSizeVectorEndsTheCallWithItsMessageAndCreatesNothing) {
    test_host::set_failing_calloc(true);
    const std::vector<const mxArray *> inputs = {doubles({4, 4, 2}), doubles({2, 3}), doubles({3, 2})};
    const test_host::CallResult result = test_host::call(mexFunction, 1, inputs);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_FALSE(result.error_from_host);
    EXPECT_EQ(*result.error, "bilistack: Out of memory for the output's size vector.");
    EXPECT_EQ(result.error_identifier, "bilistack:outOfMemory");
    EXPECT_EQ(result.slots[0], nullptr);
    EXPECT_EQ(test_host::arrays_created(), 0u);
    EXPECT_EQ(test_host::live_allocations(), 0u);
}

}  // namespace
