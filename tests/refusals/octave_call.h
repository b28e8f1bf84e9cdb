// A plug-in call written as an Octave statement, "[a, b] = bilistack (1, 1i, 1)",
// evaluated into arrays of the in-process test host, so that the unit tests
// make the same calls as the Octave suites from the same text.
//
// Only a small part of Octave's language is understood, what tables of
// malformed calls need: numbers (with e, i, NaN, Inf), strings, [] and rows
// of numbers, {} and {x, ...}, @name, unary minus, + - * / ^ on arrays and
// scalars, ranges A:B of whole numbers (as an argument), and the functions zeros, ones, true, false, magic (multiples of 4),
// single, int8, uint8, int32, sparse, complex, struct, num2cell and repmat.
// Anything else is refused with std::invalid_argument rather than guessed.
#ifndef STACKWARP_TESTS_REFUSALS_OCTAVE_CALL_H
#define STACKWARP_TESTS_REFUSALS_OCTAVE_CALL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mex_host.h"
#include "test_host.h"

namespace octave_call {

// One input as Octave would make it: its class, complexity, sparsity and
// sizes; its values when it is small enough to hold.
struct Value {
    test_host::ClassId class_id = test_host::ClassId::Double;
    bool complex = false;
    bool sparse = false;
    std::vector<std::size_t> dims{0, 0};
    bool backed = true;  // false: too many elements to hold; sizes only
    bool range = false;  // A:B, which Octave keeps as its ends alone, however long
    double range_start = 0.0;
    std::vector<double> real, imag;
};

// Arrays with more elements than this are described by their sizes only.
constexpr std::uint64_t kMaxHeldElements = std::uint64_t{1} << 20;

struct Call {
    std::string function;  // the plug-in's name
    int outputs = 0;       // names on the left of "=", 0 without one
    std::vector<Value> inputs;
};

Call parse(const std::string &statement);

// The inputs as test-host arrays (live until test_host::reset()).
std::vector<const mxArray *> make_arrays(const Call &call);

}  // namespace octave_call

#endif
