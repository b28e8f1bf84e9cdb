// Every call of a plug-in's table of refused calls, made through the test
// host and held to what a refusal promises: exactly the table's message and
// identifier, raised by the plug-in, no input's data asked for, and nothing
// created, allocated or put in an output slot.
#ifndef STACKWARP_TESTS_REFUSALS_EXPECT_REFUSED_H
#define STACKWARP_TESTS_REFUSALS_EXPECT_REFUSED_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "octave_call.h"
#include "refusal_table.h"
#include "test_host.h"

namespace refusals {

inline void expect_every_call_refused(test_host::MexFunction function, const std::string &plugin) {
    const Table table = read_table(plugin);
    for (const RefusedCall &c : table.calls) {
        SCOPED_TRACE(plugin + ".txt:" + std::to_string(c.line) + ": " + c.statement);
        test_host::reset();
        const octave_call::Call call = octave_call::parse(c.statement);
        ASSERT_EQ(call.function, plugin);
        bool any_sizes_only = false;
        // A range too long to hold is no such array: Octave keeps its ends.
        for (const octave_call::Value &input : call.inputs) {
            any_sizes_only = any_sizes_only || (!input.backed && !input.range);
        }
        // The Octave suites skip exactly the calls they cannot make.
        EXPECT_EQ(any_sizes_only, c.sizes_only) << "the table's \"sizes only\" mark is wrong";

        const std::vector<const mxArray *> inputs = octave_call::make_arrays(call);
        const test_host::CallResult result = test_host::call(function, call.outputs, inputs);
        ASSERT_TRUE(result.error.has_value()) << "the call was accepted";
        EXPECT_FALSE(result.error_from_host) << "raised by the host: " << *result.error;
        EXPECT_EQ(*result.error, c.message.text);
        EXPECT_EQ(result.error_identifier, c.message.identifier);
        EXPECT_EQ(test_host::arrays_created(), 0u) << "an array was created";
        EXPECT_EQ(test_host::allocations_made(), 0u) << "memory was allocated";
        for (mxArray *slot : result.slots) EXPECT_EQ(slot, nullptr) << "an output slot was filled";
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_FALSE(test_host::data_fetched(inputs[i])) << "the data of input " << i + 1 << " was asked for";
        }
    }
}

}  // namespace refusals

#endif
