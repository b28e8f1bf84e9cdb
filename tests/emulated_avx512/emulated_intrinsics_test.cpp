// The emulated build's AVX-512 intrinsics where they differ from SIMDe's or
// SIMDe has none, and SIMDe's own where the kernels lean on a detail of the
// instruction, each against values worked out by hand from the instruction's
// documented operation: the cases where a plausible emulation goes wrong.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <immintrin.h>  // the emulation's (tests/emulated_avx512/include)

#include <cstdint>
#include <cstring>
#include <limits>

#include "double_bits.h"

namespace {

using double_bits::bits;
using double_bits::from_bits;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Doubles8 {
    double lane[8];
};
struct Words8 {
    std::uint64_t lane[8];
};

__m512d vector_of(const Doubles8 &d) { return _mm512_loadu_pd(d.lane); }

Words8 words_of(__m512d v) {
    Words8 w;
    std::memcpy(w.lane, &v, sizeof w.lane);
    return w;
}

Words8 words_of(__m512i v) {
    Words8 w;
    std::memcpy(w.lane, &v, sizeof w.lane);
    return w;
}

__m512i vector_of(const Words8 &w) {
    __m512i v;
    std::memcpy(&v, w.lane, sizeof v);
    return v;
}

void expect_lanes(const Words8 &got, const Words8 &want, const char *what) {
    for (int l = 0; l < 8; ++l)
        EXPECT_EQ(got.lane[l], want.lane[l]) << what << ", lane " << l << std::hex << ": got " << got.lane[l]
                                             << ", want " << want.lane[l];
}

Words8 words_of(const Doubles8 &d) {
    Words8 w;
    for (int l = 0; l < 8; ++l) w.lane[l] = bits(d.lane[l]);
    return w;
}

// Rounding down to integers: 1.6437 to 1 (not to the half below, 1.5), -0
// kept, halves away from the grid, a NaN quietened with its sign and
// payload, a signalling one too, and the huge and infinite as they are.
TEST(EmulatedIntrinsics, RoundscaleRoundsDownToIntegers) {
    const Doubles8 x = {{1.6437, -0.5, -0.0, -2.5, 0x1p52 + 1.0, -kInf, from_bits(0xfff8000000000badULL),
                         from_bits(0x7ff4000000000001ULL)}};
    const Doubles8 want = {{1.0, -1.0, -0.0, -3.0, 0x1p52 + 1.0, -kInf, from_bits(0xfff8000000000badULL),
                            from_bits(0x7ffc000000000001ULL)}};
    expect_lanes(words_of(_mm512_roundscale_pd(vector_of(x), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)),
                 words_of(want), "floor");
    // imm[7:4] = 1: down to halves; imm = 0: nearest, ties to even.
    const Doubles8 halves = {{1.5, -0.5, -0.0, -2.5, 0x1p52 + 1.0, -kInf, from_bits(0xfff8000000000badULL),
                              from_bits(0x7ffc000000000001ULL)}};
    expect_lanes(words_of(_mm512_roundscale_pd(vector_of(x), 0x10 | _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)),
                 words_of(halves), "floor to halves");
    const Doubles8 nearest = {{2.0, -0.0, -0.0, -2.0, 0x1p52 + 1.0, -kInf, from_bits(0xfff8000000000badULL),
                               from_bits(0x7ffc000000000001ULL)}};
    expect_lanes(words_of(_mm512_roundscale_pd(vector_of(x), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)),
                 words_of(nearest), "nearest");
}

// (1 + 2^-52)(1 - 2^-52) = 1 - 2^-104: rounded once with -1 added it is
// -2^-104; a multiply then an add give 0.
TEST(EmulatedIntrinsics, FusedMultiplyAddsRoundOnce) {
    const __m512d a = _mm512_set1_pd(1.0 + 0x1p-52), b = _mm512_set1_pd(1.0 - 0x1p-52);
    expect_lanes(words_of(_mm512_fmadd_pd(a, b, _mm512_set1_pd(-1.0))), words_of(Doubles8{{
                     -0x1p-104, -0x1p-104, -0x1p-104, -0x1p-104, -0x1p-104, -0x1p-104, -0x1p-104, -0x1p-104}}),
                 "fmadd");
    expect_lanes(words_of(_mm512_fnmadd_pd(a, b, _mm512_set1_pd(1.0))),
                 words_of(Doubles8{{0x1p-104, 0x1p-104, 0x1p-104, 0x1p-104, 0x1p-104, 0x1p-104, 0x1p-104, 0x1p-104}}),
                 "fnmadd");
}

TEST(EmulatedIntrinsics, AbsClearsTheSignBitOfEveryLane) {
    const Doubles8 x = {{-0.0, from_bits(0xfff8000000000badULL), -kInf, -3.0, 3.0, 0.0,
                         -std::numeric_limits<double>::denorm_min(), from_bits(0x7ff4000000000001ULL)}};
    const Words8 want = {{0, 0x7ff8000000000badULL, bits(kInf), bits(3.0), bits(3.0), 0, 1, 0x7ff4000000000001ULL}};
    expect_lanes(words_of(_mm512_abs_pd(vector_of(x))), want, "abs");
}

// Truncation toward zero; NaN, the infinities and whatever lies outside
// [-2^63, 2^63) give 0x8000000000000000, -2^63 itself converts.
TEST(EmulatedIntrinsics, ConversionToInt64Truncates) {
    const Doubles8 x = {{2.7, -2.7, std::nan(""), kInf, 0x1p63, -0x1p63, 0x1p63 - 1024.0, -0.0}};
    const Words8 want = {{2, static_cast<std::uint64_t>(-2), 0x8000000000000000ULL, 0x8000000000000000ULL,
                          0x8000000000000000ULL, 0x8000000000000000ULL, 0x7ffffffffffffc00ULL, 0}};
    expect_lanes(words_of(_mm512_cvttpd_epi64(vector_of(x))), want, "cvttpd_epi64");
    const Doubles8 beyond = {{-kInf, 1e300, -1e300, -0x1p63 - 2048.0, 0.5, -0.5, 1e19, -1e19}};
    const Words8 beyond_want = {{0x8000000000000000ULL, 0x8000000000000000ULL, 0x8000000000000000ULL,
                                 0x8000000000000000ULL, 0, 0, 0x8000000000000000ULL, 0x8000000000000000ULL}};
    expect_lanes(words_of(_mm512_cvttpd_epi64(vector_of(beyond))), beyond_want, "cvttpd_epi64 beyond");
}

// Logical shifts of the lanes a zeroing mask keeps.
TEST(EmulatedIntrinsics, MaskedShiftsZeroTheOtherLanes) {
    const Words8 x = {{0x8000000000000001ULL, 0xffffffffffffffffULL, 0x80, 1, 2, 3, 4, 0x8000000000000000ULL}};
    const __mmask8 keep = 0x7f;
    expect_lanes(words_of(_mm512_maskz_srli_epi64(keep, vector_of(x), 7)),
                 Words8{{0x0100000000000000ULL, 0x01ffffffffffffffULL, 1, 0, 0, 0, 0, 0}}, "srli 7");
    expect_lanes(words_of(_mm512_maskz_slli_epi64(keep, vector_of(x), 52)),
                 Words8{{0x0010000000000000ULL, 0xfff0000000000000ULL, 0x0800000000000000ULL, 0x0010000000000000ULL,
                         0x0020000000000000ULL, 0x0030000000000000ULL, 0x0040000000000000ULL, 0}},
                 "slli 52");
    expect_lanes(words_of(_mm512_maskz_srli_epi64(keep, vector_of(x), 64)), Words8{{0, 0, 0, 0, 0, 0, 0, 0}},
                 "srli 64");
}

// The ordered predicates are false where either side is NaN, the unordered
// one true; a mask keeps only its lanes.
TEST(EmulatedIntrinsics, ComparisonsAreOrderedAndMasked) {
    const double nan = std::nan("");
    const __m512d a = vector_of(Doubles8{{1.0, nan, 2.0, -0.0, kInf, nan, 3.0, 1.0}});
    const __m512d b = vector_of(Doubles8{{1.0, 1.0, nan, 0.0, kInf, nan, 2.0, 2.0}});
    EXPECT_EQ(_mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ), 0x19);  // lanes 0, 3 (-0 = 0), 4
    EXPECT_EQ(_mm512_cmp_pd_mask(a, b, _CMP_LE_OQ), 0x99);  // and lane 7
    EXPECT_EQ(_mm512_cmp_pd_mask(a, b, _CMP_GE_OQ), 0x59);  // and lane 6
    EXPECT_EQ(_mm512_cmp_pd_mask(a, b, _CMP_UNORD_Q), 0x26);  // lanes 1, 2, 5
    EXPECT_EQ(_mm512_mask_cmp_pd_mask(0xf0, a, b, _CMP_GE_OQ), 0x50);
}

// The permutes read only the index bits that select a lane (three, and a
// fourth for the table of two registers); the kernels pass whole integers.
TEST(EmulatedIntrinsics, PermutesReadOnlyTheLowIndexBits) {
    const __m512d low = vector_of(Doubles8{{0, 1, 2, 3, 4, 5, 6, 7}});
    const __m512d high = vector_of(Doubles8{{8, 9, 10, 11, 12, 13, 14, 15}});
    const __m512i index = vector_of(Words8{{0x1234567f0ULL, 0xf9, 0x12, 0xffffffffffffff03ULL, 7, 8, 0x1c, 6}});
    expect_lanes(words_of(_mm512_maskz_permutexvar_pd(0xff, index, low)),
                 words_of(Doubles8{{0, 1, 2, 3, 7, 0, 4, 6}}), "permutexvar");
    expect_lanes(words_of(_mm512_permutex2var_pd(low, index, high)),
                 words_of(Doubles8{{0, 9, 2, 3, 7, 8, 12, 6}}), "permutex2var");
}

// Pages of which the second cannot be touched.
struct GuardedPages {
    std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    char *base = static_cast<char *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    GuardedPages() { mprotect(base + page, page, PROT_NONE); }
    ~GuardedPages() { munmap(base, 2 * page); }
    double *last_doubles(int count) { return reinterpret_cast<double *>(base + page) - count; }
};

// A masked load or store touches only its lanes: three doubles before a page
// that cannot be read, the other five lanes lie on it.
TEST(EmulatedIntrinsics, MaskedLoadsAndStoresTouchOnlyTheirLanes) {
    GuardedPages pages;
    ASSERT_NE(pages.base, MAP_FAILED);
    double *p = pages.last_doubles(3);
    p[0] = 1.0, p[1] = -0.0, p[2] = from_bits(0x7ff8000000000badULL);
    expect_lanes(words_of(_mm512_maskz_loadu_pd(0x07, p)),
                 Words8{{bits(1.0), bits(-0.0), 0x7ff8000000000badULL, 0, 0, 0, 0, 0}}, "maskz_loadu");
    _mm512_mask_storeu_pd(p, 0x05, _mm512_set1_pd(2.0));
    EXPECT_EQ(bits(p[0]), bits(2.0));
    EXPECT_EQ(bits(p[1]), bits(-0.0));
    EXPECT_EQ(bits(p[2]), bits(2.0));
}

// An aligned access at an address that is not 64-byte aligned faults, as on
// the hardware; at one that is, it loads and stores.
TEST(EmulatedIntrinsicsDeathTest, AlignedAccessesFaultOffAlignment) {
    alignas(64) double memory[24] = {};
    double *off = memory + 1;
    EXPECT_DEATH(_mm512_load_pd(off), "");
    EXPECT_DEATH(_mm512_store_pd(off, _mm512_setzero_pd()), "");
    EXPECT_DEATH(_mm512_load_si512(off), "");
    EXPECT_DEATH(_mm512_store_si512(off, _mm512_setzero_si512()), "");
    EXPECT_DEATH(_mm512_stream_pd(memory + 4, _mm512_setzero_pd()), "");
    _mm512_stream_pd(memory + 8, _mm512_set1_pd(5.0));
    _mm512_store_pd(memory, _mm512_load_pd(memory + 8));
    EXPECT_EQ(memory[7], 5.0);
}

}  // namespace
