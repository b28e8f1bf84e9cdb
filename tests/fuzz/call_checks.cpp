#include "call_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {
namespace {

void check_no_trace(const test_host::CallResult &result, const std::vector<GeneratedArray> &inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        require(!test_host::data_fetched(inputs[i].array),
                "a refused call asked for the data of input " + std::to_string(i + 1));
    }
    require(test_host::arrays_created() == 0, "a refused call created an array");
    require(test_host::allocations_made() == 0, "a refused call allocated memory");
    for (mxArray *slot : result.slots) require(slot == nullptr, "a refused call filled an output slot");
}

}  // namespace

void fail(const std::string &what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    std::abort();
}

void check_refused(const test_host::CallResult &result, const refusals::Message &message,
                   const std::vector<GeneratedArray> &inputs) {
    const std::string &text = message.text;
    if (!result.error) fail("the call was accepted; expected \"" + text + "\"");
    require(!result.error_from_host, "the host refused the call (\"" + *result.error + "\"); expected \"" + text + "\"");
    require(*result.error == text, "raised \"" + *result.error + "\"; expected \"" + text + "\"");
    require(result.error_identifier == message.identifier,
            "raised \"" + text + "\" as \"" + result.error_identifier + "\"; expected \"" + message.identifier + "\"");
    check_no_trace(result, inputs);
}

void check_accepted(const test_host::CallResult &result) {
    if (result.error) fail("refused with \"" + *result.error + "\"; expected it to be accepted");
    require(test_host::live_allocations() == 0, "an accepted call left memory allocated");
}

}  // namespace fuzz
