// Calls of a plug-in built from the fuzzer's bytes: how many outputs and
// inputs, and each input's class, complexity, sparsity, dimension count,
// sizes and values, made as arrays of the in-process test host.
//
// The encoding, byte by byte (every read past the end gives 0):
//   output count   one byte: 0 or 1 mostly, sometimes 2 or 3
//   input count    one byte: the plug-in's own count mostly, sometimes 0 to 6
//   host NaN       one byte (and eight more for a payload of its own): the quiet NaN that mxGetNaN
//                  gives, with or without payload and sign
//   guard          one byte: low bit set reads the inputs through guarded pages (test_host::set_guarded_inputs)
// and then, per input:
//   class          one byte: double mostly, else single, logical, char, cell, int32 or struct
//   kind           one byte: real and full mostly, else complex, sparse or both
//   shape          one byte: low 3 bits pick a shape relative to a suggested one (the same, reversed,
//                  as a column, one element longer or shorter) or explicit sizes; explicit sizes
//                  take 2 + (byte >> 3) % 4 dimensions, then one byte per size: 0 to 23 mostly,
//                  or one of a table of sizes at and beyond the 32-bit range
//   values         per element, one byte for the kind of value and what that kind needs
#ifndef STACKWARP_TESTS_FUZZ_GENERATED_CALL_H
#define STACKWARP_TESTS_FUZZ_GENERATED_CALL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_reader.h"
#include "mex_host.h"
#include "test_host.h"

namespace fuzz {

// Inputs with more elements than this are made with their sizes only and no
// data, so that sizes beyond any memory still reach the plug-in's checks.
constexpr std::uint64_t kMaxBackedElements = 2048;

// One input as the plug-in will see it.
struct GeneratedArray {
    const mxArray *array = nullptr;
    test_host::ClassId class_id = test_host::ClassId::Double;
    bool complex = false;
    bool sparse = false;
    bool backed = true;
    std::vector<std::size_t> dims;  // as the host reports them, trailing singletons dropped
    std::uint64_t elements = 0;     // the product of the sizes, below 2^62
};

int take_output_count(ByteReader &bytes);
int take_input_count(ByteReader &bytes, int usual);
// A quiet NaN, never the unwritten marker (unwritten.h), which is signalling.
double take_host_nan(ByteReader &bytes);

// A double. `edge` is the size the value is measured against (an image's
// column count for an X coordinate): the value may be on it, just beyond
// it, just inside it, on 1 or just below it, a small integer or fraction up
// to just past it, a NaN of either sign (NA, quiet, signalling), an
// infinity, a huge or negative number, a subnormal, a signed zero, or any bit
// pattern.
double take_value(ByteReader &bytes, double edge);

// An input. `suggested` is a shape the caller offers (X's for Y, M x N x 3
// for driftmap's features), or nullptr.
GeneratedArray take_array(ByteReader &bytes, double edge, const std::vector<std::size_t> *suggested);

// Calls the plug-in with the generated inputs: every output the host creates
// starts filled with the unwritten marker, so that an element the plug-in
// leaves alone shows, and the inputs are read through guarded pages when
// `guarded` is set.
test_host::CallResult call_with_inputs(test_host::MexFunction function, int nlhs,
                                       const std::vector<GeneratedArray> &inputs, bool guarded);

}  // namespace fuzz

#endif
