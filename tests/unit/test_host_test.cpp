// Where the test host stands in for Octave's behaviour, it must behave as
// Octave does: here its scalar read, mxGetScalar, which driftmap uses for M,
// N and sigma. The expected outcomes are those of Octave 7.3's mxGetScalar,
// seen by calling a one-line .mex on each kind of input in octave-cli.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "double_bits.h"
#include "mex_host.h"
#include "test_host.h"

namespace {

using test_host::ClassId;

struct ScalarReadCase {
    const char *what;
    std::function<mxArray *()> make;
    bool refused;
    double value;  // when not refused
};

// One call of a stand-in plug-in that reads its input's scalar, so that a
// refusal ends the call as it would end a plug-in's.
double read_value;
void read_scalar(int, mxArray *[], int, const mxArray *prhs[]) { read_value = mxGetScalar(prhs[0]); }

mxArray *with_values(ClassId id, std::vector<std::size_t> dims, std::vector<double> values, bool complex = false,
                     bool sparse = false) {
    mxArray *array = test_host::make_array(id, std::move(dims), complex, sparse);
    test_host::data_of(array) = std::move(values);
    return array;
}

TEST(TestHostTest, ScalarReadRefusesWhatOctaveRefusesAndReadsTheRestAsOctaveDoes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ScalarReadCase> cases = {
        {"[]", [] { return test_host::make_array(ClassId::Double, {0, 0}); }, true, 0},
        {"zeros (1, 0)", [] { return test_host::make_array(ClassId::Double, {1, 0}); }, true, 0},
        {"zeros (0, 3)", [] { return test_host::make_array(ClassId::Double, {0, 3}); }, true, 0},
        {"zeros (0, 0, 3)", [] { return test_host::make_array(ClassId::Double, {0, 0, 3}); }, true, 0},
        {"\"\"", [] { return test_host::make_array(ClassId::Char, {0, 0}); }, true, 0},
        {"false (0, 1)", [] { return test_host::make_array(ClassId::Logical, {0, 1}); }, true, 0},
        {"int8 ([])", [] { return test_host::make_array(ClassId::Int8, {0, 0}); }, true, 0},
        {"single ([])", [] { return test_host::make_array(ClassId::Single, {0, 0}); }, true, 0},
        {"complex (zeros (0, 1), 0)", [] { return test_host::make_array(ClassId::Double, {0, 1}, true); }, true, 0},
        {"{}", [] { return test_host::make_array(ClassId::Cell, {0, 0}); }, true, 0},
        {"{12}", [] { return with_values(ClassId::Cell, {1, 1}, {12}); }, true, 0},
        {"struct (\"n\", 11)", [] { return test_host::make_array(ClassId::Struct, {1, 1}); }, true, 0},
        {"@sin", [] { return test_host::make_array(ClassId::Function, {1, 1}); }, true, 0},
        {"[5 6 7]", [] { return with_values(ClassId::Double, {1, 3}, {5, 6, 7}); }, false, 5},
        {"NaN", [=] { return test_host::make_scalar(nan); }, false, nan},
        {"1 + 2i", [] { return with_values(ClassId::Double, {1, 1}, {1}, true); }, false, 1},
        {"'a'", [] { return with_values(ClassId::Char, {1, 1}, {97}); }, false, 97},
        {"true", [] { return with_values(ClassId::Logical, {1, 1}, {1}); }, false, 1},
        {"int8 (-3)", [] { return with_values(ClassId::Int8, {1, 1}, {-3}); }, false, -3},
        // A sparse array gives its first nonzero element, 0 when it has none.
        {"sparse (zeros (0, 3))", [] { return test_host::make_array(ClassId::Double, {0, 3}, false, true); }, false, 0},
        {"sparse (2, 2)", [] { return test_host::make_array(ClassId::Double, {2, 2}, false, true); }, false, 0},
        {"sparse ([0 5])", [] { return with_values(ClassId::Double, {1, 2}, {0, 5}, false, true); }, false, 5},
        {"sparse ([7 5])", [] { return with_values(ClassId::Double, {1, 2}, {7, 5}, false, true); }, false, 7},
    };
    for (const ScalarReadCase &c : cases) {
        test_host::reset();
        read_value = -1.0;
        const test_host::CallResult result = test_host::call(read_scalar, 0, {c.make()});
        if (c.refused) {
            ASSERT_TRUE(result.error.has_value()) << c.what << " was read as " << read_value;
            EXPECT_TRUE(result.error_from_host) << c.what;
        } else {
            ASSERT_FALSE(result.error.has_value()) << c.what << ": " << *result.error;
            EXPECT_EQ(double_bits::bits(read_value), double_bits::bits(c.value)) << c.what;
        }
    }
}

TEST(TestHostTest, ScalarReadOfASparseComplexArrayGivesTheRealPartOfItsFirstNonzeroElement) {
    // sparse (complex ([0 0 2], [0 3 0])): the first nonzero is 3i, read as 0.
    test_host::reset();
    mxArray *array = with_values(ClassId::Double, {1, 3}, {0, 0, 2}, true, true);
    test_host::imag_of(array) = {0, 3, 0};
    read_value = -1.0;
    const test_host::CallResult result = test_host::call(read_scalar, 0, {array});
    ASSERT_FALSE(result.error.has_value());
    EXPECT_EQ(read_value, 0.0);
}

}  // namespace

namespace {

// mexErrMsgIdAndTxt raises its format's text, with any '%' of the arguments
// kept as it is, and the identifier beside it; mexErrMsgTxt none.
void raise_with_identifier(int, mxArray *[], int, const mxArray *[]) {
    mexErrMsgIdAndTxt("probe:category", "%s %d", "100% of", 3);
}
void raise_without_identifier(int, mxArray *[], int, const mxArray *[]) { mexErrMsgTxt("plain"); }

}  // namespace

TEST(TestHostTest, ErrorsCarryTheFormattedTextAndTheIdentifier) {
    test_host::reset();
    const test_host::CallResult with = test_host::call(raise_with_identifier, 0, {});
    ASSERT_TRUE(with.error.has_value());
    EXPECT_FALSE(with.error_from_host);
    EXPECT_EQ(*with.error, "100% of 3");
    EXPECT_EQ(with.error_identifier, "probe:category");
    const test_host::CallResult without = test_host::call(raise_without_identifier, 0, {});
    ASSERT_TRUE(without.error.has_value());
    EXPECT_EQ(*without.error, "plain");
    EXPECT_EQ(without.error_identifier, "");
}
