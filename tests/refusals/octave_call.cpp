#include "octave_call.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace octave_call {
namespace {

using test_host::ClassId;

[[noreturn]] void refuse(const std::string &what) { throw std::invalid_argument(what); }

std::uint64_t element_count(const std::vector<std::size_t> &dims) {
    for (std::size_t d : dims) {
        if (d == 0) return 0;
    }
    std::uint64_t n = 1;
    for (std::size_t d : dims) {
        if (n > (std::uint64_t{1} << 62) / d) refuse("an array of more than 2^62 elements");
        n *= d;
    }
    return n;
}

// Sizes as Octave keeps them: at least two, no trailing singletons beyond.
Value shaped(ClassId class_id, std::vector<std::size_t> dims, double fill) {
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
    while (dims.size() < 2) dims.push_back(1);
    Value v;
    v.class_id = class_id;
    v.dims = std::move(dims);
    const std::uint64_t n = element_count(v.dims);
    v.backed = n <= kMaxHeldElements;
    if (v.backed) v.real.assign(static_cast<std::size_t>(n), fill);
    return v;
}

Value scalar(double re, double im = 0.0) {
    Value v = shaped(ClassId::Double, {1, 1}, re);
    if (im != 0.0) {
        v.complex = true;
        v.imag = {im};
    }
    return v;
}

bool is_scalar(const Value &v) { return element_count(v.dims) == 1; }

double scalar_of(const Value &v, const char *what) {
    if (!is_scalar(v) || v.complex || !v.backed) refuse(std::string(what) + " must be a real scalar");
    return v.real[0];
}

std::size_t size_of(const Value &v) {
    const double d = scalar_of(v, "a size");
    if (!(d >= 0.0 && d == std::floor(d) && d < 1e18)) refuse("a size must be a non-negative whole number");
    return static_cast<std::size_t>(d);
}

// A complex result whose imaginary parts are all zero becomes real, as
// Octave narrows the results of arithmetic.
void narrow(Value &v) {
    if (!v.complex) return;
    for (double im : v.imag) {
        if (im != 0.0) return;
    }
    v.complex = false;
    v.imag.clear();
}

double imag_at(const Value &v, std::size_t i) { return v.complex ? v.imag[i] : 0.0; }

// Element-wise arithmetic on doubles, a scalar against any array.
Value arithmetic(char op, const Value &a, const Value &b) {
    if (a.class_id != ClassId::Double || b.class_id != ClassId::Double || a.sparse || b.sparse) {
        refuse("arithmetic on anything but full doubles");
    }
    if (!a.backed || !b.backed) refuse("arithmetic on an array too large to hold");
    const bool a_scalar = is_scalar(a), b_scalar = is_scalar(b);
    if (!a_scalar && !b_scalar && (op != '+' && op != '-')) refuse("a matrix product or quotient");
    if (!a_scalar && !b_scalar && a.dims != b.dims) refuse("arithmetic on arrays of different sizes");
    if (op == '/' && !b_scalar) refuse("a division by an array");
    if (op == '^' && (!a_scalar || !b_scalar || a.complex || b.complex)) refuse("a power of anything but real scalars");

    Value out = shaped(ClassId::Double, a_scalar ? b.dims : a.dims, 0.0);
    out.complex = a.complex || b.complex;
    if (out.complex) out.imag.assign(out.real.size(), 0.0);
    for (std::size_t i = 0; i < out.real.size(); ++i) {
        const std::size_t ia = a_scalar ? 0 : i, ib = b_scalar ? 0 : i;
        const double ar = a.real[ia], ai = imag_at(a, ia), br = b.real[ib], bi = imag_at(b, ib);
        double re = 0.0, im = 0.0;
        switch (op) {
            case '+': re = ar + br; im = ai + bi; break;
            case '-': re = ar - br; im = ai - bi; break;
            case '*': re = ar * br - ai * bi; im = ar * bi + ai * br; break;
            case '/': {
                if (bi != 0.0) refuse("a division by a complex number");
                re = ar / br;
                im = ai / br;
                break;
            }
            case '^': re = std::pow(ar, br); break;
            default: refuse("an unknown operator");
        }
        out.real[i] = re;
        if (out.complex) out.imag[i] = im;
    }
    narrow(out);
    return out;
}

Value negate(const Value &v) { return arithmetic('-', scalar(0.0), v); }

std::vector<std::size_t> sizes_from(const std::vector<Value> &args, std::size_t first) {
    if (args.size() == first) return {1, 1};
    if (args.size() == first + 1) {
        const std::size_t n = size_of(args[first]);
        return {n, n};
    }
    std::vector<std::size_t> dims;
    for (std::size_t i = first; i < args.size(); ++i) dims.push_back(size_of(args[i]));
    return dims;
}

// magic (n) for n a multiple of 4: 1 to n^2 in row order, with the elements
// where the row and the column are both or neither in {0, 1} modulo 4
// mirrored as n^2 + 1 - value.
Value magic(std::size_t n) {
    if (n == 0 || n % 4 != 0) refuse("magic of a size that is not a multiple of 4");
    Value v = shaped(ClassId::Double, {n, n}, 0.0);
    for (std::size_t r = 1; r <= n; ++r) {
        for (std::size_t c = 1; c <= n; ++c) {
            const double value = static_cast<double>(n * (r - 1) + c);
            const bool row_in = r % 4 <= 1, col_in = c % 4 <= 1;
            v.real[(r - 1) + n * (c - 1)] = row_in == col_in ? static_cast<double>(n * n + 1) - value : value;
        }
    }
    return v;
}

// Octave's conversion to an integer class: round half away from zero,
// saturate, NaN to 0.
double to_integer(double x, double lowest, double highest) {
    if (std::isnan(x)) return 0.0;
    const double r = std::round(x);
    return r < lowest ? lowest : r > highest ? highest : r;
}

Value converted(const Value &v, ClassId to) {
    if (v.sparse) refuse("a class conversion of a sparse array");
    if (v.class_id == ClassId::Cell || v.class_id == ClassId::Struct || v.class_id == ClassId::Function) {
        refuse("a numeric conversion of a cell, struct or function handle");
    }
    Value out = v;
    out.class_id = to;
    auto convert = [to](double x) {
        switch (to) {
            case ClassId::Single: return static_cast<double>(static_cast<float>(x));
            case ClassId::Int8: return to_integer(x, -128.0, 127.0);
            case ClassId::Uint8: return to_integer(x, 0.0, 255.0);
            case ClassId::Int32: return to_integer(x, -2147483648.0, 2147483647.0);
            default: return x;
        }
    };
    for (double &x : out.real) x = convert(x);
    for (double &x : out.imag) x = convert(x);
    return out;
}

Value call_function(const std::string &name, const std::vector<Value> &args) {
    if (name == "zeros" || name == "ones") return shaped(ClassId::Double, sizes_from(args, 0), name == "ones" ? 1.0 : 0.0);
    if (name == "true" || name == "false") return shaped(ClassId::Logical, sizes_from(args, 0), name == "true" ? 1.0 : 0.0);
    if (name == "NaN" && args.empty()) return scalar(std::numeric_limits<double>::quiet_NaN());
    if (name == "Inf" && args.empty()) return scalar(std::numeric_limits<double>::infinity());
    if (name == "magic" && args.size() == 1) return magic(size_of(args[0]));
    if (args.size() == 1) {
        if (name == "single") return converted(args[0], ClassId::Single);
        if (name == "int8") return converted(args[0], ClassId::Int8);
        if (name == "uint8") return converted(args[0], ClassId::Uint8);
        if (name == "int32") return converted(args[0], ClassId::Int32);
        if (name == "num2cell") return shaped(ClassId::Cell, args[0].dims, 0.0);
    }
    if (name == "sparse") {
        if (args.size() == 2) {
            Value v = shaped(ClassId::Double, {size_of(args[0]), size_of(args[1])}, 0.0);
            v.sparse = true;
            return v;
        }
        if (args.size() != 1) refuse("sparse with other than one or two arguments");
        Value v = args[0];
        if (v.dims.size() != 2 || (v.class_id != ClassId::Double && v.class_id != ClassId::Logical)) {
            refuse("sparse of anything but a 2-D double or logical array");
        }
        v.sparse = true;
        return v;
    }
    if (name == "complex" && (args.size() == 1 || args.size() == 2)) {
        const Value &re = args[0];
        if (re.class_id != ClassId::Double || re.complex || re.sparse || !re.backed) refuse("complex of anything but a full real double");
        Value v = re;
        v.complex = true;
        v.imag.assign(v.real.size(), 0.0);
        if (args.size() == 2) {
            const double im = scalar_of(args[1], "complex's imaginary part");
            for (double &x : v.imag) x = im;
        }
        return v;  // complex () keeps an all-zero imaginary part
    }
    if (name == "struct") {
        if (args.size() % 2 != 0) refuse("struct with an odd number of arguments");
        for (std::size_t i = 0; i < args.size(); i += 2) {
            if (args[i].class_id != ClassId::Char) refuse("struct with a field name that is not a string");
            if (args[i + 1].class_id == ClassId::Cell) refuse("struct with a cell value (a struct array)");
        }
        return shaped(ClassId::Struct, {1, 1}, 0.0);
    }
    if (name == "repmat" && args.size() == 3) {
        const Value &a = args[0];
        if (a.sparse || a.complex || !a.backed || a.dims.size() != 2) refuse("repmat of anything but a full real 2-D array");
        const std::size_t m = size_of(args[1]), n = size_of(args[2]);
        const std::size_t rows = a.dims[0], cols = a.dims[1];
        Value v = shaped(a.class_id, {rows * m, cols * n}, 0.0);
        if (v.backed) {
            for (std::size_t c = 0; c < cols * n; ++c) {
                for (std::size_t r = 0; r < rows * m; ++r) v.real[r + rows * m * c] = a.real[(r % rows) + rows * (c % cols)];
            }
        }
        return v;
    }
    refuse("the function " + name + " with " + std::to_string(args.size()) + " arguments");
}

class Parser {
  public:
    explicit Parser(const std::string &text) : text_(text) {}

    Call statement() {
        Call call;
        skip_space();
        if (peek() == '[') {
            // "[a, b] = f (...)": count the names.
            ++pos_;
            for (;;) {
                skip_space();
                if (name().empty()) refuse("an output that is not a name");
                ++call.outputs;
                skip_space();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect(']');
                break;
            }
            skip_space();
            expect('=');
        } else {
            const std::size_t start = pos_;
            const std::string first = name();
            skip_space();
            if (peek() == '=' && !first.empty()) {
                ++pos_;
                call.outputs = 1;
            } else {
                pos_ = start;
            }
        }
        skip_space();
        call.function = name();
        if (call.function.empty()) refuse("no function called");
        skip_space();
        if (peek() == '(') call.inputs = arguments('(', ')');
        skip_space();
        if (pos_ != text_.size()) refuse("text after the call: " + text_.substr(pos_));
        return call;
    }

  private:
    const std::string &text_;
    std::size_t pos_ = 0;
    bool in_row_ = false;

    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    char peek_after(std::size_t n) const { return pos_ + n < text_.size() ? text_[pos_ + n] : '\0'; }
    void skip_space() {
        while (peek() == ' ' || peek() == '\t') ++pos_;
    }
    void expect(char c) {
        skip_space();
        if (peek() != c) refuse(std::string("expected '") + c + "' at: " + text_.substr(pos_));
        ++pos_;
    }
    std::string name() {
        const std::size_t start = pos_;
        while (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_') ++pos_;
        if (start < pos_ && std::isdigit(static_cast<unsigned char>(text_[start]))) {
            pos_ = start;
            return "";
        }
        return text_.substr(start, pos_ - start);
    }

    std::vector<Value> arguments(char open, char close) {
        expect(open);
        std::vector<Value> args;
        const bool was_in_row = in_row_;
        in_row_ = false;
        skip_space();
        if (peek() == close) {
            ++pos_;
        } else {
            for (;;) {
                args.push_back(range_or_expression());
                skip_space();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect(close);
                break;
            }
        }
        in_row_ = was_in_row;
        return args;
    }

    // Inside [...], "1 -2" is two elements and "1 - 2" one, as in Octave: a
    // sign after a space and before a non-space starts the next element.
    bool binary_sign_here() {
        skip_space();
        const char c = peek();
        if (c != '+' && c != '-') return false;
        if (!in_row_) return true;
        const bool space_before = pos_ > 0 && (text_[pos_ - 1] == ' ' || text_[pos_ - 1] == '\t');
        const bool space_after = peek_after(1) == ' ' || peek_after(1) == '\t';
        return !(space_before && !space_after);
    }

    // A:B, the colon binding less tightly than + and -: a row from A to B
    // in steps of 1.
    Value range_or_expression() {
        Value first = expression();
        skip_space();
        if (peek() != ':') return first;
        ++pos_;
        const Value last = expression();
        const double a = scalar_of(first, "the start of a range"), b = scalar_of(last, "the end of a range");
        if (a != std::floor(a) || b != std::floor(b) || !(std::fabs(a) < 1e15 && std::fabs(b) < 1e15)) {
            refuse("a range of anything but whole numbers");
        }
        const std::size_t n = b >= a ? static_cast<std::size_t>(b - a) + 1 : 0;
        Value v = shaped(ClassId::Double, {1, n}, 0.0);
        v.range = true;
        v.range_start = a;
        for (std::size_t i = 0; i < v.real.size(); ++i) v.real[i] = a + static_cast<double>(i);
        return v;
    }

    Value expression() {
        Value v = term();
        while (binary_sign_here()) {
            const char op = text_[pos_++];
            v = arithmetic(op, v, term());
        }
        return v;
    }

    Value term() {
        Value v = unary();
        for (;;) {
            skip_space();
            const char c = peek();
            if (c != '*' && c != '/') return v;
            ++pos_;
            v = arithmetic(c, v, unary());
        }
    }

    // Unary minus binds less tightly than ^: -2^31 is -(2^31).
    Value unary() {
        skip_space();
        if (peek() == '-') {
            ++pos_;
            return negate(unary());
        }
        if (peek() == '+') {
            ++pos_;
            return unary();
        }
        return power();
    }

    Value power() {
        Value v = primary();
        for (;;) {
            skip_space();
            if (peek() != '^') return v;
            ++pos_;
            skip_space();
            Value exponent = peek() == '-' ? (++pos_, negate(primary())) : primary();
            v = arithmetic('^', v, exponent);
        }
    }

    Value primary() {
        skip_space();
        const char c = peek();
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(peek_after(1))))) {
            return number();
        }
        if (c == '"' || c == '\'') return string_literal();
        if (c == '(') {
            ++pos_;
            const bool was_in_row = in_row_;
            in_row_ = false;
            Value v = expression();
            in_row_ = was_in_row;
            expect(')');
            return v;
        }
        if (c == '[') return row();
        if (c == '{') {
            const std::vector<Value> items = arguments('{', '}');
            return shaped(ClassId::Cell, {items.empty() ? 0u : 1u, items.size()}, 0.0);
        }
        if (c == '@') {
            ++pos_;
            if (name().empty()) refuse("@ without a function name");
            return shaped(ClassId::Function, {1, 1}, 0.0);
        }
        const std::string function = name();
        if (function.empty()) refuse("unexpected text: " + text_.substr(pos_));
        // A call's parentheses may follow a space outside [...], not inside.
        const std::size_t after_name = pos_;
        skip_space();
        if (peek() == '(' && (!in_row_ || pos_ == after_name)) return call_function(function, arguments('(', ')'));
        pos_ = after_name;
        return call_function(function, {});
    }

    Value number() {
        const char *start = text_.c_str() + pos_;
        char *end = nullptr;
        const double value = std::strtod(start, &end);
        pos_ += static_cast<std::size_t>(end - start);
        if (peek() == 'i' || peek() == 'j') {
            ++pos_;
            return scalar(0.0, value);
        }
        return scalar(value);
    }

    Value string_literal() {
        const char quote = text_[pos_++];
        std::string s;
        while (peek() != quote) {
            if (peek() == '\0') refuse("an unterminated string");
            s += text_[pos_++];
        }
        ++pos_;
        Value v = shaped(ClassId::Char, {s.empty() ? 0u : 1u, s.size()}, 0.0);
        for (std::size_t i = 0; i < s.size(); ++i) v.real[i] = static_cast<unsigned char>(s[i]);
        return v;
    }

    // [] or a row of scalars.
    Value row() {
        ++pos_;
        const bool was_in_row = in_row_;
        in_row_ = true;
        std::vector<Value> items;
        for (;;) {
            skip_space();
            if (peek() == ']') {
                ++pos_;
                break;
            }
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            items.push_back(expression());
        }
        in_row_ = was_in_row;
        Value v = shaped(ClassId::Double, {items.empty() ? 0u : 1u, items.size()}, 0.0);
        for (const Value &item : items) {
            if (item.class_id != ClassId::Double || item.sparse || !is_scalar(item)) refuse("a row of anything but double scalars");
            v.complex = v.complex || item.complex;
        }
        if (v.complex) v.imag.assign(items.size(), 0.0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            v.real[i] = items[i].real[0];
            if (v.complex) v.imag[i] = imag_at(items[i], 0);
        }
        return v;
    }
};

}  // namespace

Call parse(const std::string &statement) { return Parser(statement).statement(); }

std::vector<const mxArray *> make_arrays(const Call &call) {
    std::vector<const mxArray *> arrays;
    for (const Value &v : call.inputs) {
        if (!v.backed) {
            arrays.push_back(test_host::make_unbacked(v.class_id, v.dims, v.complex, v.sparse));
            continue;
        }
        mxArray *array = test_host::make_array(v.class_id, v.dims, v.complex, v.sparse);
        test_host::data_of(array) = v.real;
        if (v.complex) test_host::imag_of(array) = v.imag;
        arrays.push_back(array);
    }
    return arrays;
}

}  // namespace octave_call
