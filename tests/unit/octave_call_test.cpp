// The reader of Octave statements that the tables of refused calls are
// written in: each expression must make the array Octave makes (class,
// complexity, sparsity, sizes, values), as octave-cli 7.3 shows them, and
// what it does not understand it must refuse rather than guess.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "octave_call.h"

namespace {

using test_host::ClassId;

struct ExpressionCase {
    const char *expression;
    ClassId class_id;
    std::vector<std::size_t> dims;
    bool complex, sparse;
    std::vector<double> first_values;  // real parts of the first one or two elements
};

octave_call::Value argument(const std::string &expression) {
    const octave_call::Call call = octave_call::parse("f (" + expression + ")");
    if (call.inputs.size() != 1) throw std::logic_error("not one argument: " + expression);
    return call.inputs[0];
}

TEST(OctaveCallTest, MakesTheArraysOctaveMakes) {
    const std::vector<ExpressionCase> cases = {
        {"-2^31 - 0.5", ClassId::Double, {1, 1}, false, false, {-2147483648.5}},
        {"2^-1", ClassId::Double, {1, 1}, false, false, {0.5}},
        {"[2 3i]", ClassId::Double, {1, 2}, true, false, {2, 0}},
        {"[1 -2]", ClassId::Double, {1, 2}, false, false, {1, -2}},
        {"[1 - 2]", ClassId::Double, {1, 1}, false, false, {-1}},
        {"magic (4) * 1i", ClassId::Double, {4, 4}, true, false, {0, 0}},
        {"magic (4)", ClassId::Double, {4, 4}, false, false, {16, 5}},
        {"complex (magic (4), 0)", ClassId::Double, {4, 4}, true, false, {16, 5}},
        {"1i * 0", ClassId::Double, {1, 1}, false, false, {0}},
        {"repmat (\"a\", 1, 3)", ClassId::Char, {1, 3}, false, false, {97, 97}},
        {"sparse ([2 3])", ClassId::Double, {1, 2}, false, true, {2, 3}},
        {"{}", ClassId::Cell, {0, 0}, false, false, {}},
        {"{magic(4)}", ClassId::Cell, {1, 1}, false, false, {}},
        {"num2cell (zeros (1, 4))", ClassId::Cell, {1, 4}, false, false, {}},
        {"zeros (2, 3, 1, 1)", ClassId::Double, {2, 3}, false, false, {0, 0}},
        {"ones (0, 3e9)", ClassId::Double, {0, 3000000000u}, false, false, {}},
        {"int8 (-200.5)", ClassId::Int8, {1, 1}, false, false, {-128}},
        {"uint8 (2.5)", ClassId::Uint8, {1, 1}, false, false, {3}},
        {"int32 (NaN)", ClassId::Int32, {1, 1}, false, false, {0}},
        {"single (1/3)", ClassId::Single, {1, 1}, false, false, {0.3333333432674408}},
        {"true", ClassId::Logical, {1, 1}, false, false, {1}},
        {"zeros (3)", ClassId::Double, {3, 3}, false, false, {0, 0}},
        {"struct (\"a\", 1)", ClassId::Struct, {1, 1}, false, false, {}},
        {"@sin", ClassId::Function, {1, 1}, false, false, {}},
        {"\"\"", ClassId::Char, {0, 0}, false, false, {}},
    };
    for (const ExpressionCase &c : cases) {
        const octave_call::Value v = argument(c.expression);
        EXPECT_EQ(v.class_id, c.class_id) << c.expression;
        EXPECT_EQ(v.dims, c.dims) << c.expression;
        EXPECT_EQ(v.complex, c.complex) << c.expression;
        EXPECT_EQ(v.sparse, c.sparse) << c.expression;
        if (c.class_id == ClassId::Cell || c.class_id == ClassId::Struct || c.class_id == ClassId::Function) continue;
        ASSERT_GE(v.real.size(), c.first_values.size()) << c.expression;
        for (std::size_t i = 0; i < c.first_values.size(); ++i) EXPECT_EQ(v.real[i], c.first_values[i]) << c.expression;
    }
}

TEST(OctaveCallTest, CountsTheOutputsOnTheLeft) {
    EXPECT_EQ(octave_call::parse("bilistack (1, 1, 1)").outputs, 0);
    EXPECT_EQ(octave_call::parse("a = bilistack (1, 1, 1)").outputs, 1);
    EXPECT_EQ(octave_call::parse("[a, b, c] = driftmap ()").outputs, 3);
    EXPECT_EQ(octave_call::parse("[a, b, c] = driftmap ()").inputs.size(), 0u);
    EXPECT_EQ(octave_call::parse("driftmap (1, 2, 3, 4, 5)").function, "driftmap");
}

TEST(OctaveCallTest, DescribesArraysTooLargeToHoldBySizesOnly) {
    const octave_call::Value v = argument("zeros (65536, 32768)");
    EXPECT_FALSE(v.backed);
    EXPECT_EQ(v.dims, (std::vector<std::size_t>{65536, 32768}));
}

TEST(OctaveCallTest, MakesARangeAsARowAndALongOneBySizesOnly) {
    const octave_call::Value short_range = argument("-1:2");
    EXPECT_TRUE(short_range.range);
    EXPECT_EQ(short_range.dims, (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(short_range.real, (std::vector<double>{-1, 0, 1, 2}));
    EXPECT_EQ(argument("3:2").dims, (std::vector<std::size_t>{1, 0}));
    const octave_call::Value long_range = argument("1:1e12");
    EXPECT_TRUE(long_range.range);
    EXPECT_FALSE(long_range.backed);
    EXPECT_EQ(long_range.dims, (std::vector<std::size_t>{1, 1000000000000u}));
    EXPECT_EQ(octave_call::parse("f (1:3e9, 2 + 3)").inputs.size(), 2u);
}

TEST(OctaveCallTest, RefusesWhatItDoesNotUnderstand) {
    for (const char *statement : {"f (eye (2))", "f (magic (3))", "f (ones (2) * ones (2))", "f (x)", "f (1) + 1",
                                  "f (sparse (ones (2, 2, 2)))", "f ([1 2)", "f (\"abc)", "f (0.5:2)", "f (1:2:5)"}) {
        EXPECT_THROW(octave_call::parse(statement), std::invalid_argument) << statement;
    }
}

}  // namespace
