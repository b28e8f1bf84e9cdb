// bilistack's mexFunction through the test host: the checks and their order,
// the output's shape, and what the call asks of the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mex_host.h"
#include "test_host.h"

namespace {

using test_host::ClassId;
using test_host::Op;

const std::string kOutputCount =
    "Wrong number of output parameters, usage:  Output_images = bilistack(Input_images, X, Y)";
const std::string kInputCount =
    "Wrong number of input parameters, usage:  Output_images = bilistack(Input_images, X, Y)";
const std::string kClass = "bilistack: Input arguments must be double.";
const std::string kSize = "Inputs X, Y must have the same size";
const std::string kSparse = "bilistack: Input arguments must be full (not sparse).";
const std::string kComplex = "bilistack: Input arguments must be real.";
const std::string kTooLarge =
    "bilistack: Inputs are too large (more than 2147483647 points or pixels along one size).";

mxArray *doubles(std::vector<std::size_t> dims) { return test_host::make_array(ClassId::Double, std::move(dims)); }
mxArray *of_class(ClassId id) { return test_host::make_array(id, {1, 1}); }
mxArray *sparse_double() { return test_host::make_array(ClassId::Double, {2, 2}, false, true); }
mxArray *complex_double() { return test_host::make_array(ClassId::Double, {2, 2}, true, false); }
mxArray *huge(std::vector<std::size_t> dims) { return test_host::make_unbacked(ClassId::Double, std::move(dims)); }

class BilistackEntryTest : public ::testing::Test {
  protected:
    void SetUp() override { test_host::reset(); }
    void TearDown() override { test_host::reset(); }
};

struct RefusedCall {
    const char *what;
    int nlhs;
    std::function<std::vector<const mxArray *>()> inputs;
    const std::string *message;
};

TEST_F(BilistackEntryTest, RefusesBadCallsWithTheFirstFailedCheckAndCreatesNothing) {
    constexpr std::size_t big = 3000000000u;
    const std::vector<RefusedCall> cases = {
        {"two outputs", 2, [] { return std::vector<const mxArray *>{doubles({2, 2}), doubles({1, 1}), doubles({1, 1})}; }, &kOutputCount},
        {"two outputs beat a bad input count", 2, [] { return std::vector<const mxArray *>{of_class(ClassId::Char)}; }, &kOutputCount},
        {"no inputs", 1, [] { return std::vector<const mxArray *>{}; }, &kInputCount},
        {"two inputs", 1, [] { return std::vector<const mxArray *>{doubles({2, 2}), doubles({1, 1})}; }, &kInputCount},
        {"four inputs", 0, [] { return std::vector<const mxArray *>{doubles({2, 2}), doubles({1, 1}), doubles({1, 1}), doubles({1, 1})}; }, &kInputCount},
        {"single image", 1, [] { return std::vector<const mxArray *>{of_class(ClassId::Single), doubles({1, 1}), doubles({1, 1})}; }, &kClass},
        {"int32 X", 1, [] { return std::vector<const mxArray *>{doubles({2, 2}), of_class(ClassId::Int32), doubles({1, 1})}; }, &kClass},
        {"logical Y", 1, [] { return std::vector<const mxArray *>{doubles({2, 2}), doubles({1, 1}), of_class(ClassId::Logical)}; }, &kClass},
        {"class beats size", 1, [] { return std::vector<const mxArray *>{doubles({2, 2}), of_class(ClassId::Cell), doubles({1, 5})}; }, &kClass},
        {"1x6 against 1x5", 1, [] { return std::vector<const mxArray *>{doubles({2, 2}), doubles({1, 6}), doubles({1, 5})}; }, &kSize},
        {"3-D against 2-D of equal count", 1, [] { return std::vector<const mxArray *>{doubles({5, 5}), doubles({2, 3, 2}), doubles({12, 1})}; }, &kSize},
        {"size beats sparse", 1, [] { return std::vector<const mxArray *>{sparse_double(), doubles({1, 2}), doubles({1, 3})}; }, &kSize},
        {"sparse image", 1, [] { return std::vector<const mxArray *>{sparse_double(), doubles({1, 1}), doubles({1, 1})}; }, &kSparse},
        {"sparse Y", 1, [] { return std::vector<const mxArray *>{doubles({2, 2}), doubles({2, 2}), sparse_double()}; }, &kSparse},
        {"sparse beats complex", 1, [] { return std::vector<const mxArray *>{complex_double(), sparse_double(), doubles({2, 2})}; }, &kSparse},
        {"complex image", 1, [] { return std::vector<const mxArray *>{complex_double(), doubles({1, 1}), doubles({1, 1})}; }, &kComplex},
        {"complex X", 1, [] { return std::vector<const mxArray *>{doubles({2, 2}), complex_double(), doubles({2, 2})}; }, &kComplex},
        {"complex beats too large", 1, [] { return std::vector<const mxArray *>{huge({0, big}), complex_double(), doubles({2, 2})}; }, &kComplex},
        {"image columns beyond int32", 1, [] { return std::vector<const mxArray *>{huge({0, big}), doubles({1, 1}), doubles({1, 1})}; }, &kTooLarge},
        {"image rows beyond int32", 1, [] { return std::vector<const mxArray *>{huge({big, 0}), doubles({1, 1}), doubles({1, 1})}; }, &kTooLarge},
        {"a later size beyond int32", 1, [] { return std::vector<const mxArray *>{huge({2, 2, 0, big}), doubles({1, 1}), doubles({1, 1})}; }, &kTooLarge},
        {"image count beyond int32", 1, [] { return std::vector<const mxArray *>{huge({1, 1, 65536, 32768}), doubles({1, 1}), doubles({1, 1})}; }, &kTooLarge},
        {"X columns beyond int32", 1, [] { return std::vector<const mxArray *>{doubles({2, 2}), huge({0, big}), huge({big, 0})}; }, &kTooLarge},
        {"point count beyond int32", 1, [] { return std::vector<const mxArray *>{doubles({2, 2}), huge({65536, 32768}), huge({65536, 32768})}; }, &kTooLarge},
    };
    for (const RefusedCall &c : cases) {
        test_host::reset();
        const std::vector<const mxArray *> inputs = c.inputs();
        test_host::clear_log();
        const test_host::CallResult result = test_host::call(mexFunction, c.nlhs, inputs);
        ASSERT_TRUE(result.error.has_value()) << c.what;
        EXPECT_EQ(*result.error, *c.message) << c.what;
        EXPECT_EQ(test_host::count(Op::ErrMsgTxt), 1u) << c.what;
        EXPECT_EQ(test_host::count(Op::Calloc), 0u) << c.what;
        EXPECT_EQ(test_host::arrays_created(), 0u) << c.what;
        EXPECT_EQ(test_host::count(Op::GetPr), 0u) << c.what;
        EXPECT_EQ(result.slots[0], nullptr) << c.what;
    }
}

TEST_F(BilistackEntryTest, ChecksTheClassesInOrderAndStopsAtTheFirstFailure) {
    const std::vector<const mxArray *> inputs = {doubles({2, 2}), of_class(ClassId::Single), of_class(ClassId::Single)};
    test_host::clear_log();
    test_host::call(mexFunction, 1, inputs);
    EXPECT_EQ(test_host::log(), (std::vector<Op>{Op::IsDouble, Op::IsDouble, Op::ErrMsgTxt}));
}

struct ShapeCase {
    std::vector<std::size_t> image, x, y, output;
};

TEST_F(BilistackEntryTest, ShapesTheOutputAfterXAndTheStack) {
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
        test_host::reset();
        const std::vector<const mxArray *> inputs = {doubles(c.image), doubles(c.x), doubles(c.y)};
        const test_host::CallResult result = test_host::call(mexFunction, 1, inputs);
        ASSERT_FALSE(result.error.has_value()) << *result.error;
        ASSERT_NE(result.slots[0], nullptr);
        EXPECT_EQ(test_host::dims_of(result.slots[0]), c.output);
        EXPECT_EQ(test_host::class_of(result.slots[0]), ClassId::Double);
        EXPECT_FALSE(test_host::is_complex(result.slots[0]));
    }
}

TEST_F(BilistackEntryTest, SamplesEveryImageOfAFourDimensionalStackAndWritesEveryElement) {
    // A 2 x 2 x 2 x 3 stack: image k holds the constant k + 1 except one
    // pixel, so each plane of the output is told apart.
    std::vector<double> values;
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 4; ++i) values.push_back(i == 3 ? 100.0 * (k + 1) : k + 1.0);
    test_host::set_creation_fill(-1.0);  // nothing the sampler writes here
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
        EXPECT_TRUE(std::isnan(out[3 * k + 2])) << "y = 3 lies below a two-row image";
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

TEST_F(BilistackEntryTest, AnAcceptedCallCreatesOneArrayAndFreesItsSizeVector) {
    const std::vector<const mxArray *> inputs = {doubles({3, 3, 2}), doubles({2, 2}), doubles({2, 2})};
    for (int nlhs : {0, 1}) {
        test_host::clear_log();
        const test_host::CallResult result = test_host::call(mexFunction, nlhs, inputs);
        ASSERT_FALSE(result.error.has_value());
        EXPECT_NE(result.slots[0], nullptr) << "the first slot is filled even when no output is asked for";
        EXPECT_EQ(test_host::live_allocations(), 0u);
        EXPECT_EQ(test_host::count(Op::Calloc), 1u);
        EXPECT_EQ(test_host::count(Op::Free), 1u);
        EXPECT_EQ(test_host::count(Op::CreateNumericArray700), 1u);
        EXPECT_EQ(test_host::count(Op::GetNaN), 1u);
        EXPECT_EQ(test_host::count(Op::GetPr), 4u);
        const std::vector<Op> &log = test_host::log();
        const auto nan_at = std::find(log.begin(), log.end(), Op::GetNaN);
        const auto last_pr = std::find(log.rbegin(), log.rend(), Op::GetPr).base();
        EXPECT_TRUE(last_pr <= nan_at) << "the sampler runs after the four data pointers are fetched";
        EXPECT_EQ(log.back(), Op::Free);
    }
    EXPECT_EQ(test_host::arrays_created(), 2u);
}

}  // namespace
