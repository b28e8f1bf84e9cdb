// The AVX-512 intrinsics of our kernels that SIMDe 0.7.4 lacks, and ours in
// place of those whose SIMDe form gives other bits or other faults than the
// hardware, each written lane by lane from the instruction's documented
// operation (Intel's intrinsics guide and instruction set reference).
//
// Lacking in SIMDe: _mm512_cvttpd_epi64, _mm512_maskz_srli_epi64,
// _mm512_maskz_slli_epi64, _mm512_mask_cmp_pd_mask, _mm512_maskz_loadu_pd,
// _mm512_mask_storeu_pd, _mm512_stream_pd, and the names __mmask8 and
// _MM_FROUND_*. Replaced, and why:
// - _mm512_roundscale_pd: SIMDe's macro shifts its unparenthesised immediate,
//   so _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC rounds down to halves;
// - _mm512_fmadd_pd, _mm512_fnmadd_pd: without hardware FMA in the compiler's
//   flags SIMDe multiplies and adds, rounding twice; ours are std::fma per
//   lane, which the AVX2 and FMA target of the callers makes FMA instructions;
// - _mm512_abs_pd: SIMDe negates what compares below 0, which leaves the sign
//   of -0 and of a NaN; the hardware clears the sign bit;
// - _mm512_load_pd, _mm512_store_pd, _mm512_load_si512, _mm512_store_si512:
//   SIMDe copies from any address; the hardware faults unless it is 64-byte
//   aligned, and so do these (a trap).
// SIMDe's other forms that the kernels use keep the hardware's bits on what
// the kernels give them (the ordered comparisons, the permutes' index bits:
// tests/emulated_avx512/emulated_intrinsics_test.cpp). Included by the
// emulated build's <immintrin.h> after SIMDe's AVX-512 header.
#ifndef STACKWARP_TESTS_EMULATED_AVX512_SIMDE_AVX512_CORRECTIONS_H
#define STACKWARP_TESTS_EMULATED_AVX512_SIMDE_AVX512_CORRECTIONS_H

#include <cmath>
#include <cstdint>
#include <cstring>

// Names of the intrinsics' interface that SIMDe gives only under its own
// prefix.
typedef simde__mmask8 __mmask8;
#ifndef _MM_FROUND_TO_NEAREST_INT
#define _MM_FROUND_TO_NEAREST_INT SIMDE_MM_FROUND_TO_NEAREST_INT
#endif
#ifndef _MM_FROUND_TO_NEG_INF
#define _MM_FROUND_TO_NEG_INF SIMDE_MM_FROUND_TO_NEG_INF
#endif
#ifndef _MM_FROUND_TO_POS_INF
#define _MM_FROUND_TO_POS_INF SIMDE_MM_FROUND_TO_POS_INF
#endif
#ifndef _MM_FROUND_TO_ZERO
#define _MM_FROUND_TO_ZERO SIMDE_MM_FROUND_TO_ZERO
#endif
#ifndef _MM_FROUND_CUR_DIRECTION
#define _MM_FROUND_CUR_DIRECTION SIMDE_MM_FROUND_CUR_DIRECTION
#endif
#ifndef _MM_FROUND_NO_EXC
#define _MM_FROUND_NO_EXC SIMDE_MM_FROUND_NO_EXC
#endif

namespace emulated_avx512 {

constexpr int kLanes = 8;

// A vector's lanes as an array and back, bit for bit.
template <typename T>
struct Lanes {
    T lane[kLanes];
};

template <typename T, typename Vector>
inline Lanes<T> lanes_of(const Vector &v) noexcept {
    static_assert(sizeof(Vector) == sizeof(Lanes<T>), "eight lanes");
    Lanes<T> l;
    std::memcpy(l.lane, &v, sizeof v);
    return l;
}

template <typename Vector, typename T>
inline Vector vector_of(const Lanes<T> &l) noexcept {
    static_assert(sizeof(Vector) == sizeof(Lanes<T>), "eight lanes");
    Vector v;
    std::memcpy(&v, l.lane, sizeof v);
    return v;
}

inline bool lane_selected(simde__mmask8 k, int lane) noexcept { return ((k >> lane) & 1) != 0; }

// The faults of an access that must be aligned to its size.
inline void fault_unless_aligned(const void *address) noexcept {
    if (reinterpret_cast<std::uintptr_t>(address) % 64 != 0) __builtin_trap();
}

// Stands in for a system header (<immintrin.h>), so spells a double's bits itself.
inline std::uint64_t bits_of(double v) noexcept {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double double_of(std::uint64_t b) noexcept {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// A NaN operand comes out quiet, its sign and payload kept.
inline double quieted(double nan) noexcept { return double_of(bits_of(nan) | (std::uint64_t{1} << 51)); }

// VCVTTPD2QQ: truncation toward zero; NaN, and what does not fit in 64 bits,
// give the integer indefinite 0x8000000000000000.
inline simde__m512i mm512_cvttpd_epi64(simde__m512d a) noexcept {
    const Lanes<double> x = lanes_of<double>(a);
    Lanes<std::int64_t> r;
    for (int l = 0; l < kLanes; ++l) {
        const double v = x.lane[l];
        const bool fits = v >= -0x1p63 && v < 0x1p63;  // NaN fails both
        r.lane[l] = fits ? static_cast<std::int64_t>(v) : INT64_MIN;
    }
    return vector_of<simde__m512i>(r);
}

// VPSRLQ and VPSLLQ by an immediate under a zeroing mask: a count above 63
// clears the lane.
inline simde__m512i mm512_maskz_srli_epi64(simde__mmask8 k, simde__m512i a, unsigned int count) noexcept {
    Lanes<std::uint64_t> r = lanes_of<std::uint64_t>(a);
    for (int l = 0; l < kLanes; ++l)
        r.lane[l] = !lane_selected(k, l) || count > 63 ? 0 : r.lane[l] >> count;
    return vector_of<simde__m512i>(r);
}

inline simde__m512i mm512_maskz_slli_epi64(simde__mmask8 k, simde__m512i a, unsigned int count) noexcept {
    Lanes<std::uint64_t> r = lanes_of<std::uint64_t>(a);
    for (int l = 0; l < kLanes; ++l)
        r.lane[l] = !lane_selected(k, l) || count > 63 ? 0 : r.lane[l] << count;
    return vector_of<simde__m512i>(r);
}

// VCMPPD under a mask: the lanes left out of k are 0 in the result.
#define STACKWARP_EMULATED_MASK_CMP_PD_MASK(k, a, b, predicate) \
    static_cast<simde__mmask8>((k) & simde_mm512_cmp_pd_mask((a), (b), (predicate)))

// VMOVUPD under a mask: the lanes left out are neither read nor written, so
// they may lie on a page that cannot be read (the hardware suppresses their
// faults); a zeroing load gives 0 in them.
inline simde__m512d mm512_maskz_loadu_pd(simde__mmask8 k, const void *address) noexcept {
    const double *p = static_cast<const double *>(address);
    Lanes<double> r;
    for (int l = 0; l < kLanes; ++l) r.lane[l] = lane_selected(k, l) ? p[l] : 0.0;
    return vector_of<simde__m512d>(r);
}

inline void mm512_mask_storeu_pd(void *address, simde__mmask8 k, simde__m512d a) noexcept {
    double *p = static_cast<double *>(address);
    const Lanes<double> v = lanes_of<double>(a);
    for (int l = 0; l < kLanes; ++l)
        if (lane_selected(k, l)) p[l] = v.lane[l];
}

// VMOVAPD, VMOVDQA64 and VMOVNTPD: 64-byte aligned or a fault. The
// non-temporal hint changes where the line goes, not what is stored.
inline simde__m512d mm512_load_pd(const void *address) noexcept {
    fault_unless_aligned(address);
    simde__m512d r;
    std::memcpy(&r, address, sizeof r);
    return r;
}

inline simde__m512i mm512_load_si512(const void *address) noexcept {
    fault_unless_aligned(address);
    simde__m512i r;
    std::memcpy(&r, address, sizeof r);
    return r;
}

inline void mm512_store_pd(void *address, simde__m512d a) noexcept {
    fault_unless_aligned(address);
    std::memcpy(address, &a, sizeof a);
}

inline void mm512_store_si512(void *address, simde__m512i a) noexcept {
    fault_unless_aligned(address);
    std::memcpy(address, &a, sizeof a);
}

// VRNDSCALEPD: each lane rounded to M = imm[7:4] fraction bits in the
// direction imm[1:0] (nearest even, down, up, toward zero), or the current
// one where imm[2] is set; imm[3] only suppresses the precision exception. A
// NaN comes out quiet; infinities, zeros and values already on the grid of
// 2^-M (every |x| >= 2^52) come out as they are, signs kept.
inline double nearest_even(double x) noexcept {
    double r = std::round(x);  // halves away from zero
    if (std::fabs(r - x) == 0.5 && std::fmod(r, 2.0) != 0.0) r -= std::copysign(1.0, x);
    return r;
}

inline double round_to_fraction_bits(double x, int imm) noexcept {
    if (std::isnan(x)) return quieted(x);
    const int m = (imm >> 4) & 15;
    if (!(std::fabs(x) < 0x1p52)) return x;
    const double scale = std::ldexp(1.0, m);  // x * scale is exact below 2^52 (no overflow)
    const double scaled = x * scale;
    double rounded;
    switch ((imm & 4) != 0 ? 4 : imm & 3) {
        case 1: rounded = std::floor(scaled); break;
        case 2: rounded = std::ceil(scaled); break;
        case 3: rounded = std::trunc(scaled); break;
        case 0: rounded = nearest_even(scaled); break;
        default: rounded = std::nearbyint(scaled); break;  // MXCSR's mode, which the kernels never change
    }
    return std::copysign(rounded / scale, x);
}

inline simde__m512d mm512_roundscale_pd(simde__m512d a, int imm) noexcept {
    Lanes<double> r = lanes_of<double>(a);
    for (int l = 0; l < kLanes; ++l) r.lane[l] = round_to_fraction_bits(r.lane[l], imm);
    return vector_of<simde__m512d>(r);
}

// VFMADD and VFNMADD: a b + c and -(a b) + c, each rounded once. A NaN
// operand gives that operand quieted (the first of a, b, c), its sign kept;
// the negation is of the product, not of a NaN.
inline double first_nan(double a, double b, double c) noexcept {
    return quieted(std::isnan(a) ? a : std::isnan(b) ? b : c);
}

inline simde__m512d mm512_fmadd_pd(simde__m512d a, simde__m512d b, simde__m512d c) noexcept {
    const Lanes<double> x = lanes_of<double>(a), y = lanes_of<double>(b), z = lanes_of<double>(c);
    Lanes<double> r;
    for (int l = 0; l < kLanes; ++l) {
        const double u = x.lane[l], v = y.lane[l], w = z.lane[l];
        r.lane[l] = std::isnan(u) || std::isnan(v) || std::isnan(w) ? first_nan(u, v, w) : std::fma(u, v, w);
    }
    return vector_of<simde__m512d>(r);
}

inline simde__m512d mm512_fnmadd_pd(simde__m512d a, simde__m512d b, simde__m512d c) noexcept {
    const Lanes<double> x = lanes_of<double>(a), y = lanes_of<double>(b), z = lanes_of<double>(c);
    Lanes<double> r;
    for (int l = 0; l < kLanes; ++l) {
        const double u = x.lane[l], v = y.lane[l], w = z.lane[l];
        r.lane[l] = std::isnan(u) || std::isnan(v) || std::isnan(w) ? first_nan(u, v, w) : std::fma(-u, v, w);
    }
    return vector_of<simde__m512d>(r);
}

// VANDPD with every bit but the sign: -0 gives +0, a NaN its payload with
// the sign cleared.
inline simde__m512d mm512_abs_pd(simde__m512d a) noexcept {
    Lanes<std::uint64_t> r = lanes_of<std::uint64_t>(a);
    for (int l = 0; l < kLanes; ++l) r.lane[l] &= ~(std::uint64_t{1} << 63);
    return vector_of<simde__m512d>(r);
}

}  // namespace emulated_avx512

#undef _mm512_cvttpd_epi64
#define _mm512_cvttpd_epi64(a) emulated_avx512::mm512_cvttpd_epi64(a)
#undef _mm512_maskz_srli_epi64
#define _mm512_maskz_srli_epi64(k, a, count) emulated_avx512::mm512_maskz_srli_epi64((k), (a), (count))
#undef _mm512_maskz_slli_epi64
#define _mm512_maskz_slli_epi64(k, a, count) emulated_avx512::mm512_maskz_slli_epi64((k), (a), (count))
#undef _mm512_mask_cmp_pd_mask
#define _mm512_mask_cmp_pd_mask(k, a, b, predicate) STACKWARP_EMULATED_MASK_CMP_PD_MASK(k, a, b, predicate)
#undef _mm512_maskz_loadu_pd
#define _mm512_maskz_loadu_pd(k, address) emulated_avx512::mm512_maskz_loadu_pd((k), (address))
#undef _mm512_mask_storeu_pd
#define _mm512_mask_storeu_pd(address, k, a) emulated_avx512::mm512_mask_storeu_pd((address), (k), (a))
#undef _mm512_stream_pd
#define _mm512_stream_pd(address, a) emulated_avx512::mm512_store_pd((address), (a))

#undef _mm512_roundscale_pd
#define _mm512_roundscale_pd(a, imm) emulated_avx512::mm512_roundscale_pd((a), (imm))
#undef _mm512_fmadd_pd
#define _mm512_fmadd_pd(a, b, c) emulated_avx512::mm512_fmadd_pd((a), (b), (c))
#undef _mm512_fnmadd_pd
#define _mm512_fnmadd_pd(a, b, c) emulated_avx512::mm512_fnmadd_pd((a), (b), (c))
#undef _mm512_abs_pd
#define _mm512_abs_pd(a) emulated_avx512::mm512_abs_pd(a)
#undef _mm512_load_pd
#define _mm512_load_pd(address) emulated_avx512::mm512_load_pd(address)
#undef _mm512_store_pd
#define _mm512_store_pd(address, a) emulated_avx512::mm512_store_pd((address), (a))
#undef _mm512_load_si512
#define _mm512_load_si512(address) emulated_avx512::mm512_load_si512(address)
#undef _mm512_store_si512
#define _mm512_store_si512(address, a) emulated_avx512::mm512_store_si512((address), (a))

#endif
