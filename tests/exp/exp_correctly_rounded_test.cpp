// Every path of the exponential against MPFR's correctly rounded e^x: ten
// million arguments per path over the whole domain (in shards that ctest runs
// side by side), the special values in every vector lane, the hardest cases
// of the literature, the accurate step on its own and each fast step's error
// bound. A path that this build or CPU does not run reports its tests
// skipped, with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "double_bits.h"
#include "exp_correctly_rounded.h"
#include "exp_arguments.h"
#include "exp_paths.h"
#include "exp_reference.h"

namespace {

using double_bits::bits;
using double_bits::from_bits;
using exp_paths::Path;
using exp_reference::same;

std::string hex(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

#define SKIP_UNLESS_AVAILABLE(path)                                                                          \
    if (!exp_paths::available(path))                                                                        \
    GTEST_SKIP() << exp_paths::name_of(path) << ": " << exp_paths::why_unavailable(path)

// The path against the reference on the arguments; the first few misses are
// named.
void expect_path_matches(Path path, const std::vector<double> &x, const std::vector<double> &expected) {
    std::vector<double> y(x.size());
    exp_paths::evaluate(path, x.data(), y.data(), x.size());
    int misses = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (same(y[i], expected[i])) continue;
        if (++misses <= 5) {
            ADD_FAILURE() << exp_paths::name_of(path) << ": exp(" << hex(x[i]) << ") gave " << hex(y[i]) << ", MPFR "
                          << hex(expected[i]);
        }
    }
    EXPECT_EQ(misses, 0) << exp_paths::name_of(path) << " missed " << misses << " of " << x.size();
}

std::string path_identifier(const ::testing::TestParamInfo<Path> &info) {
    return exp_paths::identifier_of(info.param);
}

std::vector<double> reference_of(const std::vector<double> &x) {
    std::vector<double> expected(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] = exp_reference::correctly_rounded_exp(x[i]);
    return expected;
}

// ---- The sweep: 10^7 arguments, in shards of 250000 ----

struct Shard {
    Path path;
    exp_arguments::Set set;
    int index;
};

constexpr std::size_t kShardSize = 250000;

std::vector<Shard> all_shards() {
    // Shards per set: 10^7 arguments per path, the most on the whole domain.
    const std::pair<exp_arguments::Set, int> counts[] = {
        {exp_arguments::Set::BitPatterns, 18}, {exp_arguments::Set::Uniform, 6}, {exp_arguments::Set::NearZero, 6},
        {exp_arguments::Set::Overflow, 3},     {exp_arguments::Set::Subnormal, 5}, {exp_arguments::Set::Tiny, 2}};
    std::vector<Shard> shards;
    for (Path path : exp_paths::kPaths) {
        for (const auto &[set, n] : counts) {
            for (int i = 0; i < n; ++i) shards.push_back({path, set, i});
        }
    }
    return shards;
}

class ExpSweep : public ::testing::TestWithParam<Shard> {};

TEST_P(ExpSweep, GivesTheCorrectlyRoundedValue) {
    SKIP_UNLESS_AVAILABLE(GetParam().path);
    std::vector<double> x;
    exp_arguments::fill(GetParam().set, static_cast<std::uint64_t>(GetParam().index) + 1, kShardSize, x);
    expect_path_matches(GetParam().path, x, reference_of(x));
}

// Named <set>_<shard>_<path>: the first shard of each set is *_0_*.
INSTANTIATE_TEST_SUITE_P(Arguments, ExpSweep, ::testing::ValuesIn(all_shards()),
                         [](const ::testing::TestParamInfo<Shard> &info) {
                             return exp_arguments::identifier_of(info.param.set) + std::string("_") +
                                    std::to_string(info.param.index) + "_" + exp_paths::identifier_of(info.param.path);
                         });

// The tests below run once per path.
class ExpPath : public ::testing::TestWithParam<Path> {};

INSTANTIATE_TEST_SUITE_P(Paths, ExpPath, ::testing::ValuesIn(exp_paths::kPaths), path_identifier);

TEST_P(ExpPath, IntegersAndHalvesOverTheDomain) {
    SKIP_UNLESS_AVAILABLE(GetParam());
    const std::vector<double> x = exp_arguments::integers_and_halves();
    expect_path_matches(GetParam(), x, reference_of(x));
}

// ---- Special values, in every lane of the vector path ----

// Expected values worked out by hand: the limits, and for tiny x the series
// 1 + x + x^2/2 against the midpoints 1 - 2^-54 and 1 + 2^-53 around 1.
struct Special {
    double x;
    double expected;
    const char *why;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kMax = std::numeric_limits<double>::max();

const Special kSpecials[] = {
    {kInf, kInf, "+Inf"},
    {-kInf, 0.0, "-Inf gives +0"},
    {0.0, 1.0, "+0"},
    {-0.0, 1.0, "-0"},
    {kMax, kInf, "largest double overflows"},
    {-kMax, 0.0, "most negative double gives +0"},
    {710.0, kInf, "e^710 > 1.8e308"},
    {-746.0, 0.0, "e^-746 < 2^-1075"},
    {0x1.62e42fefa39f0p+9, kInf, "just above the largest x with a finite result"},
    {std::numeric_limits<double>::denorm_min(), 1.0, "smallest subnormal"},
    {-std::numeric_limits<double>::denorm_min(), 1.0, "negative smallest subnormal"},
    {0x1p-54, 1.0, "1 + 2^-54 + 2^-109 is below the midpoint 1 + 2^-53"},
    {-0x1p-54, 1.0, "1 - 2^-54 + 2^-109 is just above the midpoint 1 - 2^-54"},
    {0x1p-53, 1.0 + 0x1p-52, "1 + 2^-53 + 2^-107 is just above the midpoint 1 + 2^-53"},
    {-0x1p-53, 1.0 - 0x1p-53, "1 - 2^-53 + 2^-107 lies next to 1 - 2^-53"},
    {0x1.8p-53, 1.0 + 0x1p-52, "1 + 1.5 2^-53 rounds up"},
};

TEST_P(ExpPath, SpecialValuesInEveryLane) {
    const Path path = GetParam();
    SKIP_UNLESS_AVAILABLE(path);
    // NaNs: quiet, signalling and negative, each must give a NaN.
    const double nans[] = {std::numeric_limits<double>::quiet_NaN(), from_bits(0x7ff0000000000001u),
                           from_bits(0xfff8000000000000u)};
    std::vector<double> x, expected;
    std::vector<const char *> why;
    for (const Special &s : kSpecials) {
        x.push_back(s.x);
        expected.push_back(s.expected);
        why.push_back(s.why);
    }
    for (double nan : nans) {
        x.push_back(nan);
        expected.push_back(nan);
        why.push_back("NaN");
    }
    // The value in lane l of a group of eight whose other lanes are
    // ordinary: every lane of the eight-lane path, each lane of the narrower
    // ones twice.
    constexpr int kGroup = 8;
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (int lane = 0; lane < kGroup; ++lane) {
            double in[kGroup] = {-1.0, 0.5, 3.0, -20.0, 1e-3, -700.5, 88.0, -0.25}, out[kGroup];
            in[lane] = x[i];
            exp_paths::evaluate(path, in, out, kGroup);
            EXPECT_TRUE(same(out[lane], expected[i]))
                << exp_paths::name_of(path) << ", lane " << lane << ": exp(" << hex(x[i]) << ") gave "
                << hex(out[lane]) << " (" << why[i] << ")";
            if (std::isnan(expected[i])) {
                EXPECT_NE(bits(out[lane]) & 0x0008000000000000u, 0u) << "a quiet NaN, lane " << lane;
            }
            for (int other = 0; other < kGroup; ++other) {
                if (other == lane) continue;
                EXPECT_TRUE(same(out[other], exp_reference::correctly_rounded_exp(in[other])))
                    << exp_paths::name_of(path) << ": lane " << other << " disturbed by " << hex(x[i]);
            }
        }
    }
}

// ---- The hardest cases of the literature ----

// Worst cases for correct rounding of exp in double precision found by
// V. Lefevre and J.-M. Muller ("Worst cases for correct rounding of the
// elementary functions in double precision", ARITH 15, 2001), as listed in
// GNU MPFR's tests/texp.c. For three of them the rounded-to-nearest value is
// published too. x = 7.54175277499595900852e-10 is the hardest for rounding
// to nearest: e^x lies about 2^-111.6 from a midpoint, relatively.
TEST_P(ExpPath, HardestCasesOfTheLiterature) {
    const Path path = GetParam();
    SKIP_UNLESS_AVAILABLE(path);
    const char *arguments[] = {
        "4.44089209850062517562e-16",  "6.39488462184069720009e-14",  "1.84741111297455401935e-12",
        "1.76177628026265550074e-10",  "7.54175277499595900852e-10",  "-5.42410311287441459172e+02",
        "-1.32920285897904911589e-10", "-1.44037948245738330735e-10", "-1.66795910430705305937e-10",
        "-1.64310953745426656203e-10", "-1.38323574826034659172e-10", "-1.23621668465115401498e-10"};
    std::vector<double> x;
    for (const char *a : arguments) {
        x.push_back(std::strtod(a, nullptr));
        x.push_back(-x.back());  // their negatives too
    }
    expect_path_matches(path, x, reference_of(x));

    const struct {
        const char *x, *expected;
    } published[] = {{"1.76177628026265550074e-10", "1.00000000017617773906"},
                     {"7.54175277499595900852e-10", "1.00000000075417538881"},
                     {"-5.42410311287441459172e+02", "2.7176584868845723e-236"}};
    for (const auto &p : published) {
        const double in = std::strtod(p.x, nullptr);
        double out;
        exp_paths::evaluate(path, &in, &out, 1);
        EXPECT_EQ(bits(out), bits(std::strtod(p.expected, nullptr))) << exp_paths::name_of(path) << ": " << p.x;
    }
}

// ---- The two steps on their own ----

// The accurate step decides the rare arguments that the fast step leaves
// open; here it is held to the reference on arguments of every kind.
TEST(Exp, AccurateStepAloneIsCorrectlyRounded) {
    int misses = 0;
    for (exp_arguments::Set set : exp_arguments::kSets) {
        std::vector<double> x;
        exp_arguments::fill(set, 1000, 40000, x);
        for (double v : x) {
            if (!(v > -745.2 && v < 709.8) || (v >= -0x1p-54 && v <= 0x1p-54)) continue;
            const double got = exp_paths::accurate_step(v);
            const double want = exp_reference::correctly_rounded_exp(v);
            if (!same(got, want) && ++misses <= 5) {
                ADD_FAILURE() << "accurate step: exp(" << hex(v) << ") gave " << hex(got) << ", MPFR " << hex(want);
            }
        }
    }
    EXPECT_EQ(misses, 0);
}

// The rounding test relies on hi + lo being within 2^-67 of e^x 2^-k, on
// each fast step's arguments: 2^-54 < |x| < 709.8 for the scalar step,
// |x| <= 707 for the vector steps, whose other lanes go to the scalar
// function. The measured maximum is printed.
class ExpFastStep : public ::testing::TestWithParam<Path> {};

INSTANTIATE_TEST_SUITE_P(Paths, ExpFastStep, ::testing::Values(Path::Scalar, Path::Avx2, Path::Avx512, Path::Neon),
                         path_identifier);

TEST_P(ExpFastStep, StaysWithinItsErrorBound) {
    const Path path = GetParam();
    SKIP_UNLESS_AVAILABLE(path);
    const bool vector = path != Path::Scalar;
    std::vector<double> x;
    for (exp_arguments::Set set : exp_arguments::kSets) {
        std::vector<double> some;
        exp_arguments::fill(set, 2000, 100000, some);
        for (double v : some) {
            const bool handled = vector ? std::fabs(v) <= 707.0
                                        : (v > -745.2 && v < 709.8) && !(v >= -0x1p-54 && v <= 0x1p-54);
            if (handled) x.push_back(v);
        }
    }
    std::vector<int> k(x.size());
    std::vector<double> hi(x.size()), lo(x.size());
    exp_paths::fast_step(path, x.data(), x.size(), k.data(), hi.data(), lo.data());
    double worst = 0.0, worst_x = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double error = exp_reference::relative_error(x[i], k[i], hi[i], lo[i]);
        if (error > worst) {
            worst = error;
            worst_x = x[i];
        }
    }
    std::printf("%s fast step: largest relative error 2^%.2f over %zu arguments, at x = %s\n",
                exp_paths::name_of(path), std::log2(worst), x.size(), hex(worst_x).c_str());
    EXPECT_LT(worst, 0x1p-67) << "at x = " << hex(worst_x);
}

// The accurate step's 64 x 64-bit products on compilers without a 128-bit
// type (MSVC) come from 32-bit halves; held here to the exact product.
#if defined(__SIZEOF_INT128__)
TEST(Exp, WordProductFromHalvesIsExact) {
    std::vector<std::uint64_t> words = {0, 1, 2, 0xffffffffu, 0x100000000u, 0xffffffffffffffffu, 0x8000000000000000u};
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) words.push_back(random());
    for (std::uint64_t a : words) {
        for (std::uint64_t b : {words[static_cast<std::size_t>(a % words.size())], a, ~a}) {
            std::uint64_t high, low;
            stackwarp::exp_detail::multiply_words_portable(a, b, high, low);
            const unsigned __int128 exact = static_cast<unsigned __int128>(a) * b;
            ASSERT_EQ(high, static_cast<std::uint64_t>(exact >> 64)) << a << " * " << b;
            ASSERT_EQ(low, static_cast<std::uint64_t>(exact)) << a << " * " << b;
        }
    }
}
#endif

}  // namespace
