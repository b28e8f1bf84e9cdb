// Four correctly rounded exponentials at once with AVX2 and FMA: the same
// value as stackwarp::exp_correctly_rounded in every lane.
//
// The lanes take the scalar function's fast step (see exp_correctly_rounded.h)
// in vector form, with fused multiply-adds where they help and without the
// table's third part; its bound is still 2^-67 relatively (the budget is at
// exp_fast_step4), and the rounding test is the same. The lanes
// whose bracket holds a rounding boundary, and those whose argument lies
// outside [-707, 707] (results near overflow or in the subnormal range, the
// infinities, NaN), are finished by the scalar function, so no lane's value
// depends on the vector code's roundings.
//
// Only for functions compiled for AVX2 and FMA (STACKWARP_AVX2_TARGET), called
// after the dispatcher has found both on the CPU.
#ifndef STACKWARP_COMMON_EXP_CORRECTLY_ROUNDED_AVX2_H
#define STACKWARP_COMMON_EXP_CORRECTLY_ROUNDED_AVX2_H

#include "target_x86.h"

#if STACKWARP_X86

#include <immintrin.h>

#include <cstdint>

#include "exp_correctly_rounded.h"

namespace stackwarp {

namespace exp_detail {

// The lanes of x not set in decided_lanes, by the scalar function; the rest
// from result. Rare, so kept out of line.
STACKWARP_AVX2_TARGET STACKWARP_EXP_OUT_OF_LINE __m256d finish_lanes(__m256d x, __m256d result,
                                                                    int decided_lanes) noexcept {
    alignas(32) double lanes[4];
    alignas(32) double arguments[4];
    _mm256_store_pd(lanes, result);
    _mm256_store_pd(arguments, x);
    for (int l = 0; l < 4; ++l) {
        if (((decided_lanes >> l) & 1) == 0) lanes[l] = exp_correctly_rounded(arguments[l]);
    }
    return _mm256_load_pd(lanes);
}

// The fast step in four lanes, for |x| <= 707: hi + lo within 2^-67
// relatively of e^x 2^-k, and 2^k (k = floor(n / 128), -1021 <= k <= 1020).
// Lanes outside that range get values to discard (their table index is
// still in range).
//
// The budget is the scalar step's (exp_fast_step), 4.3 units of 2^-70, where
// no term grows: a fused operation rounds once where the scalar form rounds
// twice. Left out here: the table's third part, below 2^-80.3 relatively, so
// 2^(j/128) is th + tm to within 2^-80.3, 0.001 units. Below 2^-67.8 in all.
STACKWARP_AVX2_TARGET STACKWARP_EXP_INLINE void exp_fast_step4(__m256d x, __m256d &hi, __m256d &lo,
                                                               __m256d &two_to_k) noexcept {
    // n = round(x 128/ln2) as the low bits of t + 1.5 2^52.
    const __m256d shifter = _mm256_set1_pd(0x1.8p52);
    const __m256d shifted = _mm256_fmadd_pd(x, _mm256_set1_pd(kInvLn2Over128), shifter);
    const __m256d n_real = _mm256_sub_pd(shifted, shifter);
    const __m256i n = _mm256_sub_epi64(_mm256_castpd_si256(shifted), _mm256_castpd_si256(shifter));
    const __m256i j = _mm256_and_si256(n, _mm256_set1_epi64x(127));
    // 2^k as a double: k + 1023 = floor((n + 1023 128) / 128), n + 1023 128 > 0.
    const __m256i biased_k = _mm256_srli_epi64(_mm256_add_epi64(n, _mm256_set1_epi64x(1023 * 128)), 7);
    two_to_k = _mm256_castsi256_pd(_mm256_slli_epi64(biased_k, 52));

    // r = a + b; x - n L0, n M1 and a are exact, fused or not.
    const __m256d r0 = _mm256_fnmadd_pd(n_real, _mm256_set1_pd(kLn2Over128Fast[0]), x);
    const __m256d a = _mm256_fnmadd_pd(n_real, _mm256_set1_pd(kLn2Over128Fast[1]), r0);
    const __m256d b = _mm256_mul_pd(n_real, _mm256_set1_pd(-kLn2Over128Fast[2]));

    // e^r = 1 + a + p + q_b, as in the scalar fast step.
    const __m256d a2 = _mm256_mul_pd(a, a);
    __m256d poly = _mm256_fmadd_pd(a, _mm256_set1_pd(1.0 / 720), _mm256_set1_pd(1.0 / 120));
    poly = _mm256_fmadd_pd(a, poly, _mm256_set1_pd(1.0 / 24));
    poly = _mm256_fmadd_pd(a, poly, _mm256_set1_pd(1.0 / 6));
    poly = _mm256_fmadd_pd(a, poly, _mm256_set1_pd(0.5));
    const __m256d p = _mm256_mul_pd(a2, poly);
    const __m256d b_term = _mm256_fmadd_pd(b, _mm256_fmadd_pd(_mm256_set1_pd(0.5), a2, a), b);
    const __m256d q = _mm256_add_pd(p, b_term);
    const __m256d c34 = _mm256_set1_pd(0x1.8p18);
    const __m256d a_h = _mm256_sub_pd(_mm256_add_pd(a, c34), c34);
    const __m256d u = _mm256_add_pd(_mm256_sub_pd(a, a_h), q);

    // Times 2^(j/128) = th + tm (tl left out): each lane's row of the table,
    // by four loads and a transposition (faster than gathers on the CPUs at
    // hand).
    alignas(32) std::int64_t row[4];
    _mm256_store_si256(reinterpret_cast<__m256i *>(row), j);
    const __m128d row0 = _mm_loadu_pd(&kExp2Table[row[0]][0]);
    const __m128d row1 = _mm_loadu_pd(&kExp2Table[row[1]][0]);
    const __m128d row2 = _mm_loadu_pd(&kExp2Table[row[2]][0]);
    const __m128d row3 = _mm_loadu_pd(&kExp2Table[row[3]][0]);
    const __m256d rows02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(row0), row2, 1);  // th0 tm0 th2 tm2
    const __m256d rows13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(row1), row3, 1);  // th1 tm1 th3 tm3
    const __m256d th = _mm256_unpacklo_pd(rows02, rows13);
    const __m256d tm = _mm256_unpackhi_pd(rows02, rows13);
    const __m256d th_a = _mm256_mul_pd(th, a_h);  // exact
    const __m256d h = _mm256_add_pd(th, th_a);
    const __m256d h_err = _mm256_sub_pd(th_a, _mm256_sub_pd(h, th));
    __m256d tail = _mm256_fmadd_pd(tm, _mm256_add_pd(a_h, u), tm);
    tail = _mm256_add_pd(tail, h_err);
    tail = _mm256_fmadd_pd(th, u, tail);
    hi = _mm256_add_pd(h, tail);
    lo = _mm256_sub_pd(tail, _mm256_sub_pd(hi, h));
}

}  // namespace exp_detail

// Inlined into its callers, whose loops then overlap the long dependency
// chains of neighbouring calls.
STACKWARP_AVX2_TARGET STACKWARP_EXP_INLINE __m256d exp_correctly_rounded4(__m256d x) noexcept {
    using namespace exp_detail;
    // Lanes outside [-707, 707] and NaN lanes go to the scalar function.
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    const __m256d in_range = _mm256_cmp_pd(magnitude, _mm256_set1_pd(707.0), _CMP_LE_OQ);

    __m256d hi, lo, two_to_k;
    exp_fast_step4(x, hi, lo, two_to_k);

    // The rounding test; for |x| <= 707 the result is normal, -1021 <= k <= 1020.
    const __m256d delta = _mm256_mul_pd(hi, _mm256_set1_pd(0x1p-66));
    const __m256d upper = _mm256_add_pd(hi, _mm256_add_pd(lo, delta));
    const __m256d lower = _mm256_add_pd(hi, _mm256_sub_pd(lo, delta));
    const __m256d decided = _mm256_and_pd(_mm256_cmp_pd(upper, lower, _CMP_EQ_OQ), in_range);
    __m256d result = _mm256_mul_pd(upper, two_to_k);

    const int decided_lanes = _mm256_movemask_pd(decided);
    if (decided_lanes != 0xf) result = exp_detail::finish_lanes(x, result, decided_lanes);
    return result;
}

}  // namespace stackwarp

#endif  // STACKWARP_X86

#endif
