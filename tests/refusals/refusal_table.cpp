#include "refusal_table.h"

#include <fstream>
#include <stdexcept>

namespace refusals {
namespace {

const char kSizesOnly[] = "sizes only:";

std::string trimmed(const std::string &s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool starts_with(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

Table read_table(const std::string &plugin) {
    const std::string path = std::string(STACKWARP_REFUSALS_DIR) + "/" + plugin + ".txt";
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path);
    Table table;
    std::string raw;
    int number = 0;
    auto malformed = [&](const std::string &why) {
        return std::runtime_error(path + ":" + std::to_string(number) + ": " + why);
    };
    while (std::getline(file, raw)) {
        ++number;
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') continue;
        if (starts_with(line, "message ")) {
            const std::size_t equals = line.find(" = ");
            if (equals == std::string::npos) throw malformed("a message line without \" = \"");
            // The text is taken as written after " = ", trailing spaces and all but the line end.
            std::string text = raw.substr(raw.find(" = ") + 3);
            if (!text.empty() && text.back() == '\r') text.pop_back();
            // NAME (IDENTIFIER): the name may hold blanks, the identifier none.
            const std::string head = trimmed(line.substr(8, equals - 8));
            const std::size_t open = head.rfind(" (");
            if (open == std::string::npos || head.back() != ')') throw malformed("a message without \"(identifier)\"");
            const std::string identifier = head.substr(open + 2, head.size() - open - 3);
            if (identifier.find(':') == std::string::npos || identifier.find(' ') != std::string::npos) {
                throw malformed("an identifier not of the form plugin:category");
            }
            table.messages[trimmed(head.substr(0, open))] = Message{identifier, text};
            continue;
        }
        RefusedCall call;
        call.line = number;
        std::string rest = line;
        if (starts_with(rest, kSizesOnly)) {
            call.sizes_only = true;
            rest = trimmed(rest.substr(sizeof kSizesOnly - 1));
        }
        const std::size_t arrow = rest.rfind(" => ");
        if (arrow == std::string::npos) throw malformed("a call without \" => \"");
        call.statement = trimmed(rest.substr(0, arrow));
        const std::string name = trimmed(rest.substr(arrow + 4));
        const auto found = table.messages.find(name);
        if (found == table.messages.end()) throw malformed("no message named \"" + name + "\"");
        call.message = found->second;
        table.calls.push_back(call);
    }
    if (table.calls.empty()) throw std::runtime_error(path + " holds no calls");
    return table;
}

const Message &table_message(const std::string &plugin, const std::string &name) {
    static std::map<std::string, Table> tables;
    auto found = tables.find(plugin);
    if (found == tables.end()) found = tables.emplace(plugin, read_table(plugin)).first;
    return found->second.messages.at(name);
}

}  // namespace refusals
