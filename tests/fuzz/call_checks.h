// What every call of a plug-in promises, whatever its inputs, checked after
// the call. A broken promise prints what broke and aborts, which libFuzzer
// reports as a crash and keeps the input that caused it.
#ifndef STACKWARP_TESTS_FUZZ_CALL_CHECKS_H
#define STACKWARP_TESTS_FUZZ_CALL_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generated_call.h"
#include "refusal_table.h"
#include "test_host.h"
#include "unwritten.h"

namespace fuzz {

[[noreturn]] void fail(const std::string &what);
inline void require(bool holds, const std::string &what) {
    if (!holds) fail(what);
}

// A refused call raised exactly `message` and its identifier through
// mexErrMsgIdAndTxt, asked for no input's data, and created nothing,
// allocated nothing and filled no output slot.
void check_refused(const test_host::CallResult &result, const refusals::Message &message,
                   const std::vector<GeneratedArray> &inputs);

// An accepted call raised nothing and freed everything it allocated.
void check_accepted(const test_host::CallResult &result);

}  // namespace fuzz

#endif
