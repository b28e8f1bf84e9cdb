#include "generated_call.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "double_bits.h"
#include "unwritten.h"

namespace fuzz {
namespace {

using test_host::ClassId;

// Sizes at and beyond what a 32-bit size can hold, and a few whose products
// overflow one.
const std::size_t kLargeSizes[16] = {2147483647u,   2147483648u,   2147483649u,   3000000000u,
                                     4294967295u,   4294967296u,   4294967297u,   65536u,
                                     65537u,        32768u,        46341u,        std::size_t{1} << 40,
                                     100000u,       2147483646u,   std::size_t{1} << 33, 1000000000000u};

std::size_t take_size(ByteReader &bytes) {
    const unsigned b = bytes.byte();
    if (b < 192) return b % 8;
    if (b < 240) return 8 + (b - 192) % 16;
    return kLargeSizes[b - 240];
}

std::uint64_t element_count(const std::vector<std::size_t> &dims) {
    std::uint64_t n = 1;
    for (std::size_t d : dims) {
        if (d == 0) return 0;
    }
    for (std::size_t d : dims) {
        if (n > std::numeric_limits<std::uint64_t>::max() / d) return std::numeric_limits<std::uint64_t>::max();
        n *= d;
    }
    return n;
}

std::vector<std::size_t> take_dims(ByteReader &bytes, const std::vector<std::size_t> *suggested) {
    const unsigned shape = bytes.byte();
    if (suggested != nullptr) {
        const std::uint64_t n = element_count(*suggested);
        switch (shape % 8) {
            case 1:
            case 2:
                return *suggested;
            case 3:
                return std::vector<std::size_t>(suggested->rbegin(), suggested->rend());
            case 4:
                return {static_cast<std::size_t>(n), 1};
            case 5:
                return {static_cast<std::size_t>(n) + 1, 1};
            case 6:
                return {n > 0 ? static_cast<std::size_t>(n) - 1 : 0, 1};
            default:
                break;
        }
    }
    std::vector<std::size_t> dims(2 + (shape >> 3) % 4);
    for (std::size_t &d : dims) d = take_size(bytes);
    return dims;
}

// No host holds an array whose sizes multiply beyond 2^62, even with a size
// of 0 among them (Octave refuses to make one): a size that would take the
// product of the non-zero sizes past it becomes 1.
void keep_products_representable(std::vector<std::size_t> &dims) {
    const std::uint64_t limit = std::uint64_t{1} << 62;
    std::uint64_t product = 1;
    for (std::size_t &d : dims) {
        if (d == 0) continue;
        if (d > limit / product) d = 1;
        product *= d;
    }
}

ClassId take_class(ByteReader &bytes) {
    static const ClassId kOthers[6] = {ClassId::Single, ClassId::Logical, ClassId::Char,
                                       ClassId::Cell,   ClassId::Int32,   ClassId::Struct};
    const unsigned b = bytes.byte() % 16;
    return b < 10 ? ClassId::Double : kOthers[b - 10];
}

}  // namespace

int take_output_count(ByteReader &bytes) {
    static const int kCounts[8] = {1, 1, 1, 1, 0, 0, 2, 3};
    return kCounts[bytes.choice(8)];
}

int take_input_count(ByteReader &bytes, int usual) {
    const unsigned b = bytes.byte();
    return b % 8 < 5 ? usual : static_cast<int>(b / 8 % 7);
}

double take_host_nan(ByteReader &bytes) {
    const std::uint64_t quiet = 0x7FF8000000000000ull;
    switch (bytes.choice(4)) {
        case 1: return double_bits::from_bits(quiet | 0x5A5A5ull);
        case 2: return double_bits::from_bits(quiet | 0x8000000000000000ull);
        case 3: return double_bits::from_bits(quiet | (bytes.u64() & 0x8007FFFFFFFFFFFFull));
        default: return std::numeric_limits<double>::quiet_NaN();
    }
}

double take_value(ByteReader &bytes, double edge) {
    static const double kHuge[12] = {1e12,         -1e12,         2147483648.0, -2147483648.0,
                                     -2147483649.0, 2147483647.0, 2147483647.5, -2147483648.5,
                                     1e308,        -DBL_MAX,      9007199254740992.0, 18446744073709551616.0};
    static const double kTiny[6] = {0.0, -0.0, DBL_MIN, std::numeric_limits<double>::denorm_min(),
                                    -std::numeric_limits<double>::denorm_min(), 1e-300};
    // Small integers run from 0 to just past the edge.
    const unsigned span = static_cast<unsigned>(std::clamp(edge, 0.0, 250.0)) + 2;
    switch (bytes.choice(16)) {
        case 0: return bytes.byte() % span;
        case 1: {
            const unsigned whole = bytes.byte() % span;
            return whole + bytes.byte() / 256.0;
        }
        case 2: return edge;
        case 3: return std::nextafter(edge, std::numeric_limits<double>::infinity());
        case 4: return edge + 1e-9;
        case 5: return 1.0;
        case 6: return std::nextafter(1.0, 0.0);
        case 7: return 0.999;
        case 8: {
            // A NaN of either sign: Octave's NA, or a quiet or signalling
            // one with a small payload.
            const unsigned b = bytes.byte();
            const std::uint64_t sign = b & 0x80u ? 0x8000000000000000ull : 0;
            if ((b & 0x7Fu) == 0x7Fu) return double_bits::from_bits(0x7FF840F440000000ull | sign);
            if (b & 0x40u) return double_bits::from_bits(0x7FF0000000000000ull | sign | (b & 0x3Fu) | 1u);
            return double_bits::from_bits(0x7FF8000000000000ull | sign | (b & 0x3Fu));
        }
        case 9: return bytes.byte() & 1 ? -std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::infinity();
        case 10: return kHuge[bytes.choice(12)];
        case 11: return -(bytes.byte() / 16.0);
        case 12: return bytes.bits_as_double();
        case 13: return edge - bytes.byte() / 256.0 - 1.0 / 512.0;
        case 14: return kTiny[bytes.choice(6)];
        default: return bytes.byte() / 16.0;
    }
}

GeneratedArray take_array(ByteReader &bytes, double edge, const std::vector<std::size_t> *suggested) {
    GeneratedArray made;
    made.class_id = take_class(bytes);
    switch (bytes.choice(16)) {
        case 13: made.complex = true; break;
        case 14: made.sparse = true; break;
        case 15: made.complex = made.sparse = true; break;
        default: break;
    }
    std::vector<std::size_t> dims = take_dims(bytes, suggested);
    keep_products_representable(dims);
    made.elements = element_count(dims);
    made.backed = made.elements <= kMaxBackedElements;
    mxArray *array = made.backed ? test_host::make_array(made.class_id, dims, made.complex, made.sparse)
                                 : test_host::make_unbacked(made.class_id, dims, made.complex, made.sparse);
    if (made.backed) {
        for (double &value : test_host::data_of(array)) value = take_value(bytes, edge);
    }
    made.array = array;
    made.dims = test_host::dims_of(array);
    return made;
}

test_host::CallResult call_with_inputs(test_host::MexFunction function, int nlhs,
                                       const std::vector<GeneratedArray> &inputs, bool guarded) {
    test_host::set_creation_fill(unwritten::marker());
    test_host::set_guarded_inputs(guarded);
    std::vector<const mxArray *> arrays;
    for (const GeneratedArray &input : inputs) arrays.push_back(input.array);
    return test_host::call(function, nlhs, arrays);
}

}  // namespace fuzz
