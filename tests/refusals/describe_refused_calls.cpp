// Prints each input of each call of a table of refused calls that Octave can
// make, as the unit tests make it from the statement: class, sizes,
// complexity, sparsity and first value, in the words of
// describe_refused_calls.m, which prints the same from Octave itself. The
// two must agree line for line (compare_with_octave.sh).
//
// Usage: describe_refused_calls PLUGIN
#include <cmath>
#include <cstdio>
#include <string>

#include "octave_call.h"
#include "refusal_table.h"

namespace {

const char *octave_class(test_host::ClassId id) {
    using test_host::ClassId;
    switch (id) {
        case ClassId::Cell: return "cell";
        case ClassId::Struct: return "struct";
        case ClassId::Logical: return "logical";
        case ClassId::Char: return "char";
        case ClassId::Double: return "double";
        case ClassId::Single: return "single";
        case ClassId::Int8: return "int8";
        case ClassId::Uint8: return "uint8";
        case ClassId::Int16: return "int16";
        case ClassId::Uint16: return "uint16";
        case ClassId::Int32: return "int32";
        case ClassId::Uint32: return "uint32";
        case ClassId::Int64: return "int64";
        case ClassId::Uint64: return "uint64";
        case ClassId::Function: return "function_handle";
    }
    return "?";
}

std::string first_value(const octave_call::Value &v) {
    using test_host::ClassId;
    if (v.class_id == ClassId::Cell || v.class_id == ClassId::Struct || v.class_id == ClassId::Function) return "-";
    const bool long_range = v.range && !v.backed;
    if (v.real.empty() && !long_range) return "-";
    const double x = long_range ? v.range_start : v.real[0];
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: describe_refused_calls PLUGIN\n");
        return 2;
    }
    const std::string plugin = argv[1];
    const refusals::Table table = refusals::read_table(plugin);
    for (const refusals::RefusedCall &c : table.calls) {
        if (c.sizes_only) continue;
        const octave_call::Call call = octave_call::parse(c.statement);
        for (std::size_t k = 0; k < call.inputs.size(); ++k) {
            const octave_call::Value &v = call.inputs[k];
            std::string dims;
            for (std::size_t d : v.dims) dims += (dims.empty() ? "" : "x") + std::to_string(d);
            std::printf("%s.txt:%d input %zu: %s %s complex %d sparse %d first %s\n", plugin.c_str(), c.line, k + 1,
                        octave_class(v.class_id), dims.c_str(), v.complex ? 1 : 0, v.sparse ? 1 : 0,
                        first_value(v).c_str());
        }
    }
    return 0;
}
