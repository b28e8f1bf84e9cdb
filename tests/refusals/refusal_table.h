// A table of refused calls (tests/refusals/<plug-in>.txt; its header gives
// the format), as the unit tests read it.
#ifndef STACKWARP_TESTS_REFUSALS_REFUSAL_TABLE_H
#define STACKWARP_TESTS_REFUSALS_REFUSAL_TABLE_H

#include <map>
#include <string>
#include <vector>

namespace refusals {

// A refusal as the plug-in raises it.
struct Message {
    std::string identifier;  // "plugin:category"
    std::string text;        // exactly
};

struct RefusedCall {
    int line = 0;            // in the table, for failure messages
    std::string statement;   // the Octave statement
    bool sizes_only = false; // makes arrays too large for any memory
    Message message;
};

struct Table {
    std::map<std::string, Message> messages;  // by name
    std::vector<RefusedCall> calls;
};

// Reads tests/refusals/<plugin>.txt of the source tree. A malformed line,
// or a call naming a message the table does not define, throws
// std::runtime_error.
Table read_table(const std::string &plugin);

// The message NAME of the plug-in's table, the table read once: for models
// of the checks that word their refusals as the table does. A name the table
// lacks throws std::out_of_range.
const Message &table_message(const std::string &plugin, const std::string &name);

}  // namespace refusals

#endif
