#include "call_checks.h"

#include <cstdio>
#include <cstdlib>

#include "double_bits.h"

namespace fuzz {

using test_host::Op;

std::uint64_t bits_of(double value) { return double_bits::bits(value); }

double unwritten_marker() {
    return double_bits::from_bits(kUnwrittenBits);
}

bool is_unwritten(double value) { return bits_of(value) == kUnwrittenBits; }

void fail(const std::string &what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    std::abort();
}

void check_refused(const test_host::CallResult &result, const std::string &message) {
    if (!result.error) fail("the call was accepted; expected \"" + message + "\"");
    require(*result.error == message, "raised \"" + *result.error + "\"; expected \"" + message + "\"");
    require(test_host::count(Op::ErrMsgTxt) == 1, "more than one message");
    require(test_host::arrays_created() == 0, "a refused call created an array");
    require(test_host::count(Op::Calloc) == 0, "a refused call allocated memory");
    for (mxArray *slot : result.slots) require(slot == nullptr, "a refused call filled an output slot");
}

void check_accepted(const test_host::CallResult &result, std::size_t arrays) {
    if (result.error) fail("refused with \"" + *result.error + "\"; expected it to be accepted");
    require(test_host::count(Op::ErrMsgTxt) == 0, "an accepted call raised a message");
    require(test_host::arrays_created() == arrays, "an accepted call created the wrong number of arrays");
    require(test_host::live_allocations() == 0, "an accepted call left memory allocated");
    require(test_host::count(Op::Calloc) == test_host::count(Op::Free), "allocations and frees do not pair up");
}

}  // namespace fuzz
