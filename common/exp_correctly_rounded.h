// e^x correctly rounded: the double nearest to the exact value (ties cannot
// occur: e^x is irrational for every double x other than 0). NaN gives a
// quiet NaN, +Inf gives +Inf, -Inf gives +0, +-0 give 1; results beyond the
// largest double give +Inf, results that round to zero give +0, results in the
// subnormal range are rounded once, on the subnormal grid.
//
// The result depends on nothing but x: no libm call, and every product whose
// rounding matters is either exact by construction or in a term small enough
// that fusing it into an addition stays within the error bounds below, so the
// value is the same whether or not the compiler or the CPU fuses multiply-adds.
// The floating-point control state is left alone, neither read nor changed:
// rounding mode, exception masks, flush-to-zero and denormals-are-zero
// (round-to-nearest without either is assumed, as everywhere in stackwarp).
// The status flags are not: as any arithmetic does, the function raises
// inexact for nearly every argument that it computes (every one but NaN, the
// infinities, |x| <= 2^-54 and those beyond the range below, which return at
// once), overflow for a result beyond the largest double, invalid for a
// signalling NaN; the vector forms also compute lanes whose values they
// discard, which may raise invalid or overflow as well.
//
// Method (Ziv's strategy, with a table-driven reduction):
//   x = n ln2/128 + r, n = round(x 128/ln2), |r| <= 0.5001 ln2/128 < 2^-8.52,
//   e^x = 2^k 2^(j/128) e^r with n = 128 k + j, 0 <= j < 128.
// Fast step: r = a + b with a exact and |b| < 2^-44 (ln2/128 in three parts,
// the first two short enough that n times them, and x minus those products,
// are exact), e^a - 1 by its Taylor polynomial of degree 6 (truncation below
// 2^-71.9) in double, and the product with 2^(j/128), held as a 26-bit part
// and two corrections, formed with one exact product. The double-double
// hi + lo that comes out is within 2^-67 of 2^-k e^x, relatively (the budget
// is at exp_fast_step).
// Rounding test: hi + lo is rounded with lo moved by +-2^-66 hi, which brackets
// the exact value; when both roundings agree, that is the result. In the
// subnormal range the same bracket is rounded on the grid of 2^-1074.
// About one argument in 10000 fails the test and goes to the accurate step.
// Accurate step: the same reduction and polynomial (degree 17) in 192-bit
// fixed point on 64-bit words, within 2^-180 of e^r 2^(j/128). The hardest
// cases of exp in double precision found by Lefevre and Muller's search
// ("Worst cases for correct rounding of the elementary functions in double
// precision", ARITH 15, 2001) lie about 2^-(53+58) from a rounding boundary,
// relatively (x = 7.54175277499595900852e-10 for rounding to nearest), far
// outside 2^-180: the accurate step rounds by the first bit beyond the
// result's precision.
// A subnormal result is rounded to fewer bits, k + 1074 < 52 after the point
// of 2^k (1 + f), k <= -1023. Its rounding boundaries, the odd multiples of
// 2^-1075, are multiples of 2^(k-53), the spacing of numbers of 54
// significant bits in the binade [2^k, 2^(k+1)): each is a double or a
// midpoint of doubles at 53 bits, had the exponent no lower limit. So e^x is
// no nearer to a boundary of the subnormal grid than to the boundaries of
// rounding to nearest and of directed rounding at 53 bits, which the same
// search bounds (it covers all four rounding modes, for the significand of
// e^x), and the first bit beyond the kept ones decides here too.
#ifndef STACKWARP_COMMON_EXP_CORRECTLY_ROUNDED_H
#define STACKWARP_COMMON_EXP_CORRECTLY_ROUNDED_H

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "bit_pattern.h"
#include "exp_correctly_rounded_tables.h"

// The vector forms are inlined into their callers, whose loops then overlap
// the long dependency chains of neighbouring calls; their rare scalar
// finishing stays out of line.
#if defined(__GNUC__) || defined(__clang__)
#define STACKWARP_EXP_INLINE __attribute__((always_inline)) inline
#define STACKWARP_EXP_OUT_OF_LINE __attribute__((noinline)) inline
#else
#define STACKWARP_EXP_INLINE __forceinline
#define STACKWARP_EXP_OUT_OF_LINE __declspec(noinline) inline
#endif

// Double-double arithmetic needs every operation rounded to double once.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must be evaluated in double (FLT_EVAL_METHOD 0)");

namespace stackwarp {

namespace exp_detail {

// 2^e for -1022 <= e <= 1023.
inline double power_of_two(int e) noexcept { return double_of(static_cast<std::uint64_t>(e + 1023) << 52); }

// v * 2^e for -1074 - 64 <= e <= 1024, exact whenever the product is a
// double (the callers make sure it is, or that it lies beyond the largest
// double, which then gives +Inf). Each step is exact except possibly the last.
inline double scale(double v, int e) noexcept {
    if (e > 1023) return (v * power_of_two(e - 1)) * 2.0;
    if (e < -1022) return (v * power_of_two(e + 64)) * 0x1p-64;
    return v * power_of_two(e);
}

// a + b = s + err exactly, for any a, b (Knuth).
inline void two_sum(double a, double b, double &s, double &err) noexcept {
    s = a + b;
    const double b_part = s - a;
    err = (a - (s - b_part)) + (b - b_part);
}

// a + b = s + err exactly, when a is zero or |a| >= |b| (Dekker).
inline void fast_two_sum(double a, double b, double &s, double &err) noexcept {
    s = a + b;
    err = b - (s - a);
}

// v rounded to a multiple of 2^-34 (|v| < 2^17): no product, so no fusing.
inline double round_to_2_pow_minus_34(double v) noexcept { return (v + 0x1.8p18) - 0x1.8p18; }

// The fast step for -745.2 < x < 709.8, |x| > 2^-54: n and the double-double
// hi + lo, hi = hi + lo rounded, within 2^-67 relatively of e^x 2^-k
// (k = floor(n / 128)).
//
// The budget, relative to the result, in units of 2^-70: Taylor truncation
// 0.3, the polynomial's roundings 1.7, the sums q and u 1.0, the product th u
// and the last sum 1.0, the term b a^3/6 left out 0.2, the rest (reduction
// below 2^-96, the low-order terms, the table below 2^-130) 0.1: 4.3 in all,
// below 2^-67.8.
inline void exp_fast_step(double x, std::int64_t &n, double &hi, double &lo) noexcept {
    // |t| < 2^17.1, so t + 1.5 2^52 rounds it to an integer.
    const double t = x * kInvLn2Over128;
    const double n_real = (t + 0x1.8p52) - 0x1.8p52;
    n = static_cast<std::int64_t>(n_real);
    const int j = static_cast<int>(static_cast<std::uint64_t>(n) & 127u);

    // r = x - n ln2/128 = a + b, |r| < 2^-8.52. a is exact: n L0 and n M1 are
    // (35 and 35 bits), and for n != 0 (|x| >= 2^-9) x - n L0 and a are
    // multiples of 2^-61 below 2^-8. |b| < 2^-44, within 2^-96 of its value.
    const double r0 = x - n_real * kLn2Over128Fast[0];
    const double a = r0 - n_real * kLn2Over128Fast[1];
    const double b = -(n_real * kLn2Over128Fast[2]);

    // e^r = 1 + a + p + q_b: p = e^a - 1 - a by its Taylor polynomial of
    // degree 6 (truncation below 2^-71.9), |p| < 2^-18; b e^a to its a^2 term.
    const double a2 = a * a;
    const double p = a2 * (0.5 + a * (1.0 / 6 + a * (1.0 / 24 + a * (1.0 / 120 + a * (1.0 / 720)))));
    const double q = p + (b + b * (a + 0.5 * a2));
    // a = a_h + a_l with a_h a multiple of 2^-34 of at most 26 bits.
    const double a_h = round_to_2_pow_minus_34(a);
    const double u = (a - a_h) + q;

    // 2^(j/128) e^r = (th + tm + tl)(1 + a_h + u), th of 26 bits: th a_h is
    // exact. The small terms are summed first, th u last.
    const double th = kExp2Table[j][0];
    const double tm = kExp2Table[j][1];
    const double tl = kExp2Table[j][2];
    double h, h_err;
    fast_two_sum(th, th * a_h, h, h_err);
    double tail = tm * (a_h + u) + tl;
    tail += tm;
    tail += h_err;
    tail += th * u;
    fast_two_sum(h, tail, hi, lo);
}

// ---- The accurate step: 192-bit fixed point on 64-bit words ----

// a * b = high 2^64 + low from 32-bit halves, for compilers without a
// 128-bit type (MSVC).
inline void multiply_words_portable(std::uint64_t a, std::uint64_t b, std::uint64_t &high,
                                    std::uint64_t &low) noexcept {
    const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    low = (middle << 32) | (p00 & 0xffffffffu);
    high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// a * b = high 2^64 + low: the same integers either way.
inline void multiply_words(std::uint64_t a, std::uint64_t b, std::uint64_t &high, std::uint64_t &low) noexcept {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    high = static_cast<std::uint64_t>(product >> 64);
    low = static_cast<std::uint64_t>(product);
#else
    multiply_words_portable(a, b, high, low);
#endif
}

// A number in [0, 1): w[0] + w[1] 2^64 + w[2] 2^128, over 2^192.
struct Fixed192 {
    std::uint64_t w[3];
};

// a + b; the callers keep the sum below 1.
inline Fixed192 fixed_add(const Fixed192 &a, const Fixed192 &b) noexcept {
    Fixed192 s{};
    std::uint64_t carry = 0;
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t t = a.w[i] + carry;
        const std::uint64_t c1 = t < carry;
        s.w[i] = t + b.w[i];
        carry = c1 + (s.w[i] < t);
    }
    return s;
}

// a * b truncated to 192 bits: below the exact product by less than 2^-192.
inline Fixed192 fixed_multiply(const Fixed192 &a, const Fixed192 &b) noexcept {
    std::uint64_t p[6] = {};
    for (int i = 0; i < 3; ++i) {
        std::uint64_t carry = 0;
        for (int k = 0; k < 3; ++k) {
            std::uint64_t high, low;
            multiply_words(a.w[i], b.w[k], high, low);
            // p[i+k] + a_i b_k + carry < 2^128: the new carry fits a word.
            const std::uint64_t t = p[i + k] + low;
            const std::uint64_t c1 = t < low;
            p[i + k] = t + carry;
            const std::uint64_t c2 = p[i + k] < carry;
            carry = high + c1 + c2;
        }
        p[i + 3] = carry;
    }
    return Fixed192{{p[3], p[4], p[5]}};
}

// e^x for 2^-54 < |x| < 746 with n = round(x 128/ln2) to within 2^-33 (the
// fast step's), rounded correctly, subnormal and overflowing results included.
inline double exp_accurate_step(double x, std::int64_t n) noexcept {
    // |x| = m 2^e exactly, m < 2^53; as a 320-bit number over 2^256 (x's
    // lowest bit, at least 2^-106, and its highest, below 2^10, both fit).
    const std::uint64_t x_bits = bits_of(x);
    const bool negative = (x_bits >> 63) != 0;
    const int biased = static_cast<int>((x_bits >> 52) & 0x7ff);
    const std::uint64_t m = (x_bits & 0xfffffffffffffu) | (std::uint64_t{1} << 52);
    const int shift = biased - 1075 + 256;  // 150 .. 213
    std::uint64_t wide_x[5] = {};
    wide_x[shift / 64] = m << (shift % 64);
    if (shift % 64 != 0) wide_x[shift / 64 + 1] = m >> (64 - shift % 64);

    // |n| ln2/128 over 2^256 (ln2/128 truncated to 256 bits: the product is
    // low by less than 2^18 2^-256).
    const std::uint64_t n_magnitude = static_cast<std::uint64_t>(n < 0 ? -n : n);
    std::uint64_t wide_nl[5] = {};
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t high, low;
        multiply_words(kLn2Over128Fixed[i], n_magnitude, high, low);
        wide_nl[i] = low + carry;
        carry = high + (wide_nl[i] < low);
    }
    wide_nl[4] = carry;

    // d = |x| - |n| ln2/128 in two's complement; x and n have the same sign,
    // so r = x - n ln2/128 is d for positive x and -d for negative x. A
    // negative r moves n down by one and r up by ln2/128, leaving 0 <= r < ln2/128.
    std::uint64_t r[5];
    std::uint64_t borrow = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint64_t t = wide_x[i] - borrow;
        const std::uint64_t b1 = wide_x[i] < borrow;
        r[i] = t - wide_nl[i];
        borrow = b1 + (t < wide_nl[i]);
    }
    if (negative) {  // r = -d
        std::uint64_t c = 1;
        for (int i = 0; i < 5; ++i) {
            r[i] = ~r[i] + c;
            c = (c != 0 && r[i] == 0) ? 1 : 0;
        }
    }
    if ((r[4] >> 63) != 0) {
        --n;
        std::uint64_t c = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint64_t addend = i < 4 ? kLn2Over128Fixed[i] : 0;
            const std::uint64_t t = r[i] + c;
            const std::uint64_t c1 = t < c;
            r[i] = t + addend;
            c = c1 + (r[i] < t);
        }
    }
    // The top 192 of r's 256 fraction bits: r is below the true value by less
    // than 2^-192 + 2^-238.
    const Fixed192 reduced{{r[1], r[2], r[3]}};

    // e^r - 1 = sum of r^i / i! for i = 1 .. 17, the i-th term the last one
    // times r times floor(2^192 / i) / 2^192: each term below its exact value
    // by less than 2^-189, the tail beyond r^17/17! below 2^-187.
    Fixed192 term = reduced;
    Fixed192 sum = reduced;
    for (int i = 2; i <= 17; ++i) {
        const Fixed192 reciprocal{{kReciprocalFixed[i][0], kReciprocalFixed[i][1], kReciprocalFixed[i][2]}};
        term = fixed_multiply(fixed_multiply(term, reduced), reciprocal);
        sum = fixed_add(sum, term);
    }
    // 2^(j/128) e^r = 1 + f, f = t + sum + t sum with t = 2^(j/128) - 1
    // (below it by less than 2^-192); f < 1 since j <= 127 and r < ln2/128.
    // (When n has moved down, r was in [-0.5001 ln2/128, 0) and is now in
    // [0.4999 ln2/128, ln2/128): it may come as close to ln2/128 as the
    // reduction allows, which the bounds here take: r < 2^-7.5, so the tail
    // beyond r^17/17! is below 2^-187.) f is within 2^-180 of the exact value.
    const int j = static_cast<int>(static_cast<std::uint64_t>(n) & 127u);
    const int k = static_cast<int>((n - j) / 128);
    const Fixed192 t{{kExp2MinusOneFixed[j][0], kExp2MinusOneFixed[j][1], kExp2MinusOneFixed[j][2]}};
    const Fixed192 f = fixed_add(fixed_add(t, sum), fixed_multiply(t, sum));

    // Round 1 + f, times 2^k, at the result's precision: 52 bits after the
    // point for a normal result, k + 1074 for a subnormal one. The first bit
    // beyond decides: the exact value is never within 2^-180 of the midpoint.
    const int kept = k >= -1022 ? 52 : k + 1074;
    if (kept < -1) return 0.0;                         // below 2^-1076
    if (kept == -1) return 0x1p-1074;                  // in (2^-1075, 2^-1074)
    const std::uint64_t top = f.w[2];
    const std::uint64_t above = kept == 0 ? 0 : top >> (64 - kept);
    const std::uint64_t round_bit = (top >> (63 - kept)) & 1u;
    const std::uint64_t mantissa = ((std::uint64_t{1} << kept) | above) + round_bit;  // <= 2^53
    return scale(static_cast<double>(mantissa), k - kept);
}

// Rounds hi + lo (within 2^-67 relatively of the exact value) times 2^k onto
// the grid of 2^-1074, for a result below 2^-1021; returns false when the
// bracket holds a rounding boundary.
inline bool round_subnormal(double hi, double lo, int k, double &result) noexcept {
    // v = (hi + lo) 2^e exactly, e = k + 1074 in -2 .. 52; the result is the
    // integer nearest v, times 2^-1074. hi < 2^(127.5001/128) < 2, and hi < 1
    // where e = 52 (k = -1022), so 0 < hi_s < 2^52: adding and taking away
    // 2^52 rounds it to the nearest integer.
    const double p = power_of_two(k + 1074);
    const double hi_s = hi * p;
    const double lo_s = lo * p;
    const double nearest = (hi_s + 0x1p52) - 0x1p52;
    // f = hi_s - nearest + lo_s, within 2^-53 of its exact value (|f| < 1);
    // the exact v - nearest lies within 2^-66.9 hi_s + 2^-53 < bound of f.
    const double f = (hi_s - nearest) + lo_s;
    const double bound = hi_s * 0x1p-66 + 0x1p-52;
    double integer;
    if (f + bound < 0.5 && f - bound > -0.5) {
        integer = nearest;
    } else if (f - bound > 0.5) {
        integer = nearest + 1.0;
    } else if (f + bound < -0.5) {
        integer = nearest - 1.0;
    } else {
        return false;
    }
    result = integer * 0x1p-1074;  // exact: an integer below 2^53 times 2^-1074
    return true;
}

}  // namespace exp_detail

inline double exp_correctly_rounded(double x) noexcept {
    using namespace exp_detail;
    // NaN fails both comparisons. e^709.8 exceeds the largest double;
    // e^-745.2 < 2^-1075, half the smallest subnormal.
    if (!(x > -745.2 && x < 709.8)) {
        if (x != x) return x + x;
        return x > 0 ? double_of(0x7ff0000000000000u) : 0.0;
    }
    // For |x| <= 2^-54, e^x lies strictly between 1 - 2^-54 and 1 + 2^-53,
    // the midpoints around 1.
    if (x >= -0x1p-54 && x <= 0x1p-54) return 1.0;

    std::int64_t n;
    double hi, lo;
    exp_fast_step(x, n, hi, lo);
    const int k = static_cast<int>((n - static_cast<std::int64_t>(static_cast<std::uint64_t>(n) & 127u)) / 128);
    if (k > -1022 || (k == -1022 && hi >= 1.0)) {
        // A normal result: hi + lo moved by +-delta brackets the exact value
        // (delta = 2^-66 hi exceeds 2^-67 of it, with room for the rounding of
        // lo +- delta), and rounding is monotonic.
        const double delta = hi * 0x1p-66;
        const double upper = hi + (lo + delta);
        const double lower = hi + (lo - delta);
        if (upper == lower) return scale(upper, k);
    } else {
        double result;
        if (round_subnormal(hi, lo, k, result)) return result;
    }
    return exp_accurate_step(x, n);
}

}  // namespace stackwarp

#endif
