// Eight correctly rounded exponentials at once with AVX-512: the same value
// as stackwarp::exp_correctly_rounded in every lane.
//
// The lanes take the scalar function's fast step (exp_correctly_rounded.h)
// in vector form, fused as in the AVX2 form, with two changes that shorten
// its dependency chains: the table value 2^(j/128), j = 8 j1 + j2, is
// 2^(j1/16) 2^(j2/128), two rows of the same table (without their third
// parts) picked from registers by permutes instead of loaded lane by lane;
// and the result is left as head + tail, not renormalised. Its bound is still
// 2^-67 relatively (the budget is at exp_fast_step8). The rounding test is
// the scalar function's, on head and tail. The lanes whose bracket holds a
// rounding boundary, and those whose argument lies outside [-707, 707]
// (results near overflow or in the subnormal range, the infinities, NaN),
// are finished by the scalar function, so no lane's value depends on the
// vector code's roundings.
//
// Only for functions compiled for AVX-512 (STACKWARP_AVX512_TARGET), called
// after the dispatcher has found it on the CPU.
#ifndef STACKWARP_COMMON_EXP_CORRECTLY_ROUNDED_AVX512_H
#define STACKWARP_COMMON_EXP_CORRECTLY_ROUNDED_AVX512_H

#include "target_x86.h"

#if STACKWARP_X86

#include <immintrin.h>

#include <cstdint>

#include "exp_correctly_rounded.h"

namespace stackwarp {

namespace exp_detail {

// Every lane. Where an intrinsic's plain form leaves its source undefined
// (shifts, gathers), the masked form with every lane is taken: GCC 12 warns
// of the plain one's undefined source.
constexpr __mmask8 kAllLanes8 = 0xff;

// The lanes of x not set in decided, by the scalar function; the rest from
// result. Rare, so kept out of line.
STACKWARP_AVX512_TARGET STACKWARP_EXP_OUT_OF_LINE __m512d finish_lanes8(__m512d x, __m512d result,
                                                                       __mmask8 decided) noexcept {
    alignas(64) double lanes[8];
    alignas(64) double arguments[8];
    _mm512_store_pd(lanes, result);
    _mm512_store_pd(arguments, x);
    for (int l = 0; l < 8; ++l) {
        if (((decided >> l) & 1) == 0) lanes[l] = exp_correctly_rounded(arguments[l]);
    }
    return _mm512_load_pd(lanes);
}

// The rows of 2^(j1/16) = kExp2Table[8 j1] (j1 = 0 .. 15) and of 2^(j2/128)
// (j2 = 0 .. 7), each part in a register of its own: the operands of the
// permutes that pick each lane's factors. Constants, which a caller's loop
// loads once.
struct Exp2Factors8 {
    __m512d sixteenths_high_lo, sixteenths_high_hi, sixteenths_mid_lo, sixteenths_mid_hi;
    __m512d eighths_high, eighths_mid;
};

// Their values, in that order.
struct Exp2FactorRows {
    alignas(64) double row[6][8];
};

constexpr Exp2FactorRows exp2_factor_rows() noexcept {
    Exp2FactorRows rows{};
    for (int l = 0; l < 8; ++l) {
        rows.row[0][l] = kExp2Table[8 * l][0];
        rows.row[1][l] = kExp2Table[8 * (l + 8)][0];
        rows.row[2][l] = kExp2Table[8 * l][1];
        rows.row[3][l] = kExp2Table[8 * (l + 8)][1];
        rows.row[4][l] = kExp2Table[l][0];
        rows.row[5][l] = kExp2Table[l][1];
    }
    return rows;
}

inline constexpr Exp2FactorRows kExp2FactorRows = exp2_factor_rows();

STACKWARP_AVX512_TARGET STACKWARP_EXP_INLINE Exp2Factors8 exp2_factors8() noexcept {
    const auto &r = kExp2FactorRows.row;
    return {_mm512_load_pd(r[0]), _mm512_load_pd(r[1]), _mm512_load_pd(r[2]),
            _mm512_load_pd(r[3]), _mm512_load_pd(r[4]), _mm512_load_pd(r[5])};
}

// The fast step in eight lanes, for |x| <= 707: head + tail within 2^-67
// relatively of e^x 2^-k, and 2^k (k = floor(n / 128), -1021 <= k <= 1020).
// The pair is not renormalised: |tail| < 2^-17.8 head. Lanes outside that
// range get values to discard.
//
// The scalar step's budget (exp_fast_step), 4.3 units of 2^-70, changed
// thus. A fused operation rounds once where the scalar form rounds twice.
// The polynomial in Estrin's form rounds its sum to 1/2 twice, not once
// (+0.5 units). u = (a - a_h) + q is never rounded (th and tm multiply its
// two parts, -0.5 units), and th u and the last sum are one fused rounding at
// |tail| (0.6 units for 1.0). The table value th + tm, th = th1 th2 exact
// (26 bits times 26) and tm = tm1 (th2 + tm2) + th1 tm2 with the parts' third
// terms (below 2^-80.3 relatively each) left out, is within 2^-76 of
// 2^(j/128) (+0.02 units); the roundings of the terms summed below 2^-23
// add 0.01 units. 3.9 units in all, below 2^-68.
STACKWARP_AVX512_TARGET STACKWARP_EXP_INLINE void exp_fast_step8(__m512d x, const Exp2Factors8 &factors,
                                                                 __m512d &head, __m512d &tail,
                                                                 __m512d &two_to_k) noexcept {
    // n = round(x 128/ln2) as the low bits of t + 1.5 2^52.
    const __m512d shifter = _mm512_set1_pd(0x1.8p52);
    const __m512d shifted = _mm512_fmadd_pd(x, _mm512_set1_pd(kInvLn2Over128), shifter);
    const __m512d n_real = _mm512_sub_pd(shifted, shifter);
    const __m512i n = _mm512_sub_epi64(_mm512_castpd_si512(shifted), _mm512_castpd_si512(shifter));
    // 2^k as a double: k + 1023 = floor((n + 1023 128) / 128), n + 1023 128 > 0.
    const __m512i biased_k =
        _mm512_maskz_srli_epi64(kAllLanes8, _mm512_add_epi64(n, _mm512_set1_epi64(1023 * 128)), 7);
    two_to_k = _mm512_castsi512_pd(_mm512_maskz_slli_epi64(kAllLanes8, biased_k, 52));

    // r = a + b; x - n L0, n M1 and a are exact, fused or not.
    const __m512d r0 = _mm512_fnmadd_pd(n_real, _mm512_set1_pd(kLn2Over128Fast[0]), x);
    const __m512d a = _mm512_fnmadd_pd(n_real, _mm512_set1_pd(kLn2Over128Fast[1]), r0);
    const __m512d b = _mm512_mul_pd(n_real, _mm512_set1_pd(-kLn2Over128Fast[2]));

    // e^r = 1 + a_h + (a - a_h) + q, q = p + q_b as in the scalar fast step,
    // but the polynomial in Estrin's form: (1/2 + a/6) + a^2 (1/24 + a/120 +
    // a^2/720).
    const __m512d a2 = _mm512_mul_pd(a, a);
    const __m512d low = _mm512_fmadd_pd(a, _mm512_set1_pd(1.0 / 6), _mm512_set1_pd(0.5));
    const __m512d high = _mm512_fmadd_pd(a, _mm512_set1_pd(1.0 / 120), _mm512_set1_pd(1.0 / 24));
    const __m512d poly = _mm512_fmadd_pd(a2, _mm512_fmadd_pd(a2, _mm512_set1_pd(1.0 / 720), high), low);
    const __m512d p = _mm512_mul_pd(a2, poly);
    const __m512d b_term = _mm512_fmadd_pd(b, _mm512_fmadd_pd(_mm512_set1_pd(0.5), a2, a), b);
    const __m512d q = _mm512_add_pd(p, b_term);
    const __m512d c34 = _mm512_set1_pd(0x1.8p18);
    const __m512d a_h = _mm512_sub_pd(_mm512_add_pd(a, c34), c34);
    const __m512d a_l = _mm512_sub_pd(a, a_h);  // exact, below 2^-35

    // 2^(j/128) = th + tm from j1 = bits 3 .. 6 of n and j2 = bits 0 .. 2
    // (the permutes read no other bits of their indices).
    const __m512i j1 = _mm512_maskz_srli_epi64(kAllLanes8, n, 3);
    const __m512d th1 = _mm512_permutex2var_pd(factors.sixteenths_high_lo, j1, factors.sixteenths_high_hi);
    const __m512d tm1 = _mm512_permutex2var_pd(factors.sixteenths_mid_lo, j1, factors.sixteenths_mid_hi);
    const __m512d th2 = _mm512_maskz_permutexvar_pd(kAllLanes8, n, factors.eighths_high);
    const __m512d tm2 = _mm512_maskz_permutexvar_pd(kAllLanes8, n, factors.eighths_mid);
    const __m512d th = _mm512_mul_pd(th1, th2);  // exact
    const __m512d tm = _mm512_fmadd_pd(tm1, _mm512_add_pd(th2, tm2), _mm512_mul_pd(th1, tm2));

    // (th + tm)(1 + a_h + a_l + q): head = th + th a_h rounded, and its error
    // th + th a_h - head = th a_h + (th - head), where th - head is exact
    // (head is within 2^-8.5 of th, relatively); that error's own rounding is
    // below 2^-105 head. The small terms are summed first, while q is still
    // being formed, and the terms in q last.
    head = _mm512_fmadd_pd(th, a_h, th);
    const __m512d head_err = _mm512_fmadd_pd(th, a_h, _mm512_sub_pd(th, head));
    __m512d sum = _mm512_add_pd(_mm512_fmadd_pd(tm, a, tm), head_err);
    sum = _mm512_fmadd_pd(th, a_l, sum);
    sum = _mm512_fmadd_pd(tm, q, sum);
    tail = _mm512_fmadd_pd(th, q, sum);
}

}  // namespace exp_detail

// Inlined into its callers, whose loops then overlap the long dependency
// chains of neighbouring calls and keep the table's registers.
STACKWARP_AVX512_TARGET STACKWARP_EXP_INLINE __m512d exp_correctly_rounded8(__m512d x) noexcept {
    using namespace exp_detail;
    // Lanes outside [-707, 707] and NaN lanes go to the scalar function.
    const __m512d magnitude = _mm512_abs_pd(x);
    const __mmask8 in_range = _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(707.0), _CMP_LE_OQ);

    __m512d head, tail, two_to_k;
    exp_fast_step8(x, exp2_factors8(), head, tail, two_to_k);

    // The rounding test, on the pair as it comes: head + tail moved by
    // +-delta brackets the exact value also after tail +- delta is rounded
    // (by at most 2^-70.8 head), and rounding is monotonic. delta = 2^-65
    // needs no product: it is at least 2^-66 head, as head < 1.995 (th is at
    // most the table's 2^(127/128) < 1.9892, |a_h| at most ln2/256 + 2^-35 <
    // 0.00271, and 1.9892 (1 + 0.00271) < 1.9946). For |x| <= 707 the result
    // is normal.
    const __m512d delta = _mm512_set1_pd(0x1p-65);
    const __m512d upper = _mm512_add_pd(head, _mm512_add_pd(tail, delta));
    const __m512d lower = _mm512_add_pd(head, _mm512_sub_pd(tail, delta));
    const __mmask8 decided = _mm512_mask_cmp_pd_mask(in_range, upper, lower, _CMP_EQ_OQ);
    __m512d result = _mm512_mul_pd(upper, two_to_k);

    if (decided != kAllLanes8) result = finish_lanes8(x, result, decided);
    return result;
}

}  // namespace stackwarp

#endif  // STACKWARP_X86

#endif
