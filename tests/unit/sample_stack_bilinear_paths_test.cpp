// Every path of the sampler against its plain one-point-at-a-time form,
// written apart from it (tests/reference/), over inputs chosen to break a
// fast path: non-finite and negative-zero pixels and coordinates, points on
// and one ulp beside the first and last row and column, coordinates far
// outside or beyond the int32 range, runs of cells one below the other as a
// smooth warp gives them, point and image counts on either side of every tile
// length, vector width and run of images, unaligned buffers, and images of
// one row or column.
//
// Results must agree bit for bit, NaN payloads and signs included, and the
// fill value must come through unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "double_bits.h"
#include "missing_path.h"
#include "plain_sample_stack_bilinear.h"
#include "sample_stack_bilinear.h"
#include "sample_stack_bilinear_paths.h"
#include "target_arm64.h"
#include "target_x86.h"
#include "unwritten.h"

namespace {

using double_bits::bits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using double_bits::from_bits;

// The fill: a quiet NaN with a payload of its own, which no pixel has, so
// that a point outside, or a NaN result without a NaN pixel, shows as such.
const double kFill = from_bits(0x7ff80000000f111eULL);
// A NaN pixel with another payload, which a result it reaches carries.
const double kNaNPixel = from_bits(0x7ff8000000000badULL);
// Unwritten output: no path can write the marker, a signalling NaN, since
// arithmetic quietens a NaN and the fill is a quiet one.
const double kUnwritten = unwritten::marker();

using Path = void (*)(const double *, const double *, const double *, double *, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t);

void scalar_path(const double *image, const double *x, const double *y, double *out, std::int32_t p,
                 std::int32_t rows, std::int32_t cols, std::int32_t k) {
    stackwarp::bilinear::sample_stack_bilinear_scalar(image, x, y, out, p, rows, cols, k, kFill);
}

#if STACKWARP_X86
void avx2_path(const double *image, const double *x, const double *y, double *out, std::int32_t p,
               std::int32_t rows, std::int32_t cols, std::int32_t k) {
    stackwarp::bilinear::sample_stack_bilinear_avx2(image, x, y, out, p, rows, cols, k, kFill);
}

void avx512_path(const double *image, const double *x, const double *y, double *out, std::int32_t p,
                 std::int32_t rows, std::int32_t cols, std::int32_t k) {
    stackwarp::bilinear::sample_stack_bilinear_avx512(image, x, y, out, p, rows, cols, k, kFill);
}

using missing_path::kNoAvx2;
using missing_path::kNoAvx512;
#endif

#if STACKWARP_NEON
void neon_path(const double *image, const double *x, const double *y, double *out, std::int32_t p,
               std::int32_t rows, std::int32_t cols, std::int32_t k) {
    stackwarp::bilinear::sample_stack_bilinear_neon(image, x, y, out, p, rows, cols, k, kFill);
}
#endif

// The kernel's own entry, whichever path it picks here.
void dispatched(const double *image, const double *x, const double *y, double *out, std::int32_t p,
                std::int32_t rows, std::int32_t cols, std::int32_t k) {
    sample_stack_bilinear(image, x, y, out, p, rows, cols, k, kFill);
}

// Coordinates along an axis of `count` pixels that sit on or next to an edge
// of a test, of a conversion or of a rounding.
std::vector<double> special_coordinates(std::int32_t count) {
    const double n = count;
    std::vector<double> v = {1.0,
                             n,
                             std::nextafter(n, kInf),
                             std::nextafter(n, -kInf),
                             std::nextafter(1.0, 0.0),
                             std::nextafter(1.0, 2.0),
                             n - 1.0,
                             std::nextafter(n - 1.0, kInf),
                             std::nextafter(n - 1.0, -kInf),
                             n - 0.5,
                             n + 0.5,
                             1.5,
                             2.0,
                             1.0 + 1e-15,
                             n - 1e-13,
                             0.5,
                             0.0,
                             -0.0,
                             -0.5,
                             -1.0,
                             kNaN,
                             -kNaN,
                             kInf,
                             -kInf,
                             1e12,
                             -1e12,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             2147483647.0,
                             2147483647.5,
                             2147483648.0,
                             -2147483648.0,
                             -2147483648.5,
                             -2147483649.0,
                             4294967297.0,
                             9007199254740993.0};
    return v;
}

struct Points {
    std::vector<double> x, y;
};

// Every pair of special coordinates, in a shuffled order, each followed by a
// random point inside; so short runs still mix both kinds, and the longest
// run holds every pair.
Points adversarial_points(std::int32_t rows, std::int32_t cols) {
    const std::vector<double> sx = special_coordinates(cols);
    const std::vector<double> sy = special_coordinates(rows);
    std::vector<std::pair<double, double>> pairs;
    for (double x : sx)
        for (double y : sy) pairs.emplace_back(x, y);
    std::mt19937_64 random(static_cast<std::uint64_t>(rows) * 7919u + static_cast<std::uint64_t>(cols));
    std::shuffle(pairs.begin(), pairs.end(), random);
    std::uniform_real_distribution<double> along_x(1.0, cols), along_y(1.0, rows);
    Points p;
    for (const auto &pair : pairs) {
        p.x.push_back(pair.first);
        p.y.push_back(pair.second);
        p.x.push_back(along_x(random));
        p.y.push_back(along_y(random));
    }
    return p;
}

// A smooth warp: every pixel of the image in column-major order, shifted by
// a fraction that changes from sweep to sweep, so that runs of cells lie one
// below the other (which a vector path may load whole) and break where a
// column ends or the point sits on the last row; the grid is swept again
// until there are at least `count` points. First, where the columns are long
// enough, runs of 24 cells one below the other that skip a row once, at each
// of 16 places: a vector path that takes a near-run for a run would read the
// skipped lane's cell one row too high, in whichever lane the skip falls.
Points smooth_points(std::int32_t rows, std::int32_t cols, std::size_t count) {
    const double shifts[][2] = {{0.375, 0.625}, {0.0, 0.0}, {0.5, 0.25}, {0.999, 1e-9}};
    Points p;
    constexpr std::int32_t kRun = 24;
    for (std::int32_t skip = 0; rows > kRun + 1 && cols > 1 && skip < 16; ++skip) {
        for (std::int32_t i = 0; i < kRun; ++i) {
            p.x.push_back(1.5 + skip % (cols - 1));
            p.y.push_back(1.25 + i + (i >= skip ? 1 : 0));
        }
    }
    for (std::size_t sweep = 0; p.x.size() < count; ++sweep) {
        const double *shift = shifts[sweep % 4];
        for (std::int32_t c = 1; c <= cols; ++c) {
            for (std::int32_t r = 1; r <= rows; ++r) {
                p.x.push_back(std::min(c + shift[0], static_cast<double>(cols)));
                p.y.push_back(std::min(r + shift[1], static_cast<double>(rows)));
            }
        }
    }
    return p;
}

// Pixels in [-1, 1] with, now and then, a NaN of either sign (Octave's NA
// and a signalling one among them), an infinity, a negative zero, a
// subnormal or a value whose products overflow.
std::vector<double> adversarial_pixels(std::int64_t count, std::uint64_t seed) {
    const double specials[] = {kNaNPixel, kInf, -kInf, -0.0, 0.0, std::numeric_limits<double>::denorm_min(),
                               1e308, -1e308, from_bits(0x7ff840f440000000ULL), from_bits(0xfff8000000000000ULL),
                               from_bits(0x7ff0000000000badULL)};
    constexpr int kSpecials = sizeof specials / sizeof specials[0];
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 5 * kSpecials - 1);
    std::vector<double> pixels(static_cast<std::size_t>(count));
    for (double &v : pixels) {
        const int which = pick(random);
        v = which < kSpecials ? specials[which] : value(random);
    }
    return pixels;
}

struct Case {
    std::int32_t rows, cols, images, points;
    std::size_t misalign;  // doubles by which X, Y and the output are shifted
};

std::string describe(const Case &c) {
    return std::to_string(c.rows) + "x" + std::to_string(c.cols) + "x" + std::to_string(c.images) +
           ", P = " + std::to_string(c.points) + ", shifted by " + std::to_string(c.misalign);
}

// Runs the plain form and the path on one case; every output element must
// match, and nothing around the output may be touched.
testing::AssertionResult agrees_with_plain(Path path, const Case &c, const std::vector<double> &image,
                                           const Points &all) {
    const std::size_t p = static_cast<std::size_t>(c.points);
    const std::size_t total = p * static_cast<std::size_t>(c.images);
    const std::size_t guard = 5;
    // The image buffer is exactly its size, so that AddressSanitizer sees
    // any read beyond it.
    const std::vector<double> pixels(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(
                                                                        static_cast<std::int64_t>(c.rows) * c.cols *
                                                                        c.images));
    std::vector<double> x(c.misalign), y(c.misalign);
    x.insert(x.end(), all.x.begin(), all.x.begin() + static_cast<std::ptrdiff_t>(p));
    y.insert(y.end(), all.y.begin(), all.y.begin() + static_cast<std::ptrdiff_t>(p));

    std::vector<double> want(total + c.misalign + guard, kUnwritten);
    std::vector<double> got(want.size(), kUnwritten);
    plain_sample_stack_bilinear(pixels.data(), x.data() + c.misalign, y.data() + c.misalign,
                                want.data() + c.misalign, c.points, c.rows, c.cols, c.images, kFill);
    path(pixels.data(), x.data() + c.misalign, y.data() + c.misalign, got.data() + c.misalign, c.points, c.rows,
         c.cols, c.images);

    for (std::size_t i = 0; i < got.size(); ++i) {
        const double w = want[i], g = got[i];
        const bool inside_output = i >= c.misalign && i < c.misalign + total;
        if (bits(g) == bits(w)) continue;
        if (!inside_output) return testing::AssertionFailure() << describe(c) << ": wrote outside the output at " << i;
        const std::size_t e = i - c.misalign;
        const std::size_t point = e % p, k = e / p;
        return testing::AssertionFailure() << describe(c) << ": point " << point << " (x = " << all.x[point]
                                           << ", y = " << all.y[point] << "), image " << k << ": got bits "
                                           << double_bits::hex(bits(g)) << ", plain form gives " << double_bits::hex(bits(w));
    }
    return testing::AssertionSuccess();
}

// Image sizes: the smallest that has a full cell, shapes that differ along
// each axis, and the one-row, one-column and one-pixel images.
const std::vector<std::pair<std::int32_t, std::int32_t>> kImageSizes = {{2, 2}, {2, 5}, {7, 3}, {17, 13}, {64, 3},
                                                                         {1, 1}, {1, 6}, {5, 1}};
// Around the vector widths (4 and 8), the short tile (64) and the long one
// (1024).
const std::vector<std::int32_t> kPointCounts = {1,  2,   3,   4,   5,    6,    7,    8,    9,    15,  16,  17,
                                                63, 64,  65,  66,  67,   71,   72,   127,  128,  129, 1023,
                                                1024, 1025, 1026, 1031, 1032, 2051};
// Around the image count where the tile length changes, and a few more.
const std::vector<std::int32_t> kImageCounts = {1, 2, 3, 4, 5, 7, 8, 9, 17};

void expect_path_matches_plain_everywhere(Path path) {
    for (const auto &[rows, cols] : kImageSizes) {
        const std::int32_t max_images = kImageCounts.back();
        const std::vector<double> image =
            adversarial_pixels(static_cast<std::int64_t>(rows) * cols * max_images,
                               static_cast<std::uint64_t>(rows * 100 + cols));
        const Points adversarial = adversarial_points(rows, cols);
        const Points smooth = smooth_points(rows, cols, static_cast<std::size_t>(kPointCounts.back()));
        for (const Points *points : {&adversarial, &smooth}) {
            // Every count of the list, then all the points: every pair of
            // special coordinates, or every sweep of the grid.
            std::vector<std::int32_t> counts = kPointCounts;
            counts.push_back(static_cast<std::int32_t>(points->x.size()));
            for (std::int32_t k : kImageCounts) {
                for (std::int32_t p : counts) {
                    ASSERT_LE(static_cast<std::size_t>(p), points->x.size());
                    const Case c{rows, cols, k, p, static_cast<std::size_t>(p + k) % 3};
                    ASSERT_TRUE(agrees_with_plain(path, c, image, *points));
                }
            }
        }
    }
}

TEST(SamplerPathsTest, ScalarPathMatchesThePlainFormBitForBit) { expect_path_matches_plain_everywhere(scalar_path); }

#if STACKWARP_X86
TEST(SamplerPathsTest, Avx2PathMatchesThePlainFormBitForBit) {
    if (!stackwarp::cpu_has_avx2_fma()) GTEST_SKIP() << kNoAvx2;
    expect_path_matches_plain_everywhere(avx2_path);
}

TEST(SamplerPathsTest, Avx512PathMatchesThePlainFormBitForBit) {
    if (!stackwarp::cpu_has_avx512()) GTEST_SKIP() << kNoAvx512;
    expect_path_matches_plain_everywhere(avx512_path);
}
#endif

TEST(SamplerPathsTest, NeonPathMatchesThePlainFormBitForBit) {
#if STACKWARP_NEON
    expect_path_matches_plain_everywhere(neon_path);
#else
    GTEST_SKIP() << missing_path::kNoNeon;
#endif
}

TEST(SamplerPathsTest, DispatchedSamplerMatchesThePlainFormBitForBit) {
    expect_path_matches_plain_everywhere(dispatched);
}

// Every path that this CPU has, by name, and the dispatched one.
std::vector<std::pair<const char *, Path>> paths_the_cpu_has() {
    std::vector<std::pair<const char *, Path>> paths = {{"scalar", scalar_path}, {"dispatched", dispatched}};
#if STACKWARP_X86
    if (stackwarp::cpu_has_avx2_fma()) paths.emplace_back("AVX2", avx2_path);
    if (stackwarp::cpu_has_avx512()) paths.emplace_back("AVX-512", avx512_path);
#endif
#if STACKWARP_NEON
    paths.emplace_back("NEON", neon_path);
#endif
    return paths;
}

// An output larger than the caches, which a path may write past them: every
// path, the whole output held to the plain form.
TEST(SamplerPathsTest, OutputsLargerThanTheCachesMatchThePlainForm) {
    const std::vector<std::pair<const char *, Path>> paths = paths_the_cpu_has();
    const std::int32_t rows = 17, cols = 13, images = 9;
    const std::int32_t point_count = 270001;  // 270001 x 9 doubles: 18.5 MiB
    Points points = adversarial_points(rows, cols);
    const Points smooth = smooth_points(rows, cols, static_cast<std::size_t>(point_count));
    points.x.insert(points.x.end(), smooth.x.begin(), smooth.x.end());
    points.y.insert(points.y.end(), smooth.y.begin(), smooth.y.end());
    const std::vector<double> image = adversarial_pixels(std::int64_t{rows} * cols * images, 7);
    for (const auto &[name, path] : paths) {
        for (std::size_t misalign : {0, 1}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(agrees_with_plain(path, Case{rows, cols, images, point_count, misalign}, image, points));
        }
    }
}

// Stacks of images of more than 2^20 pixels, of which a path may sweep
// fewer at a time than of small ones, or, in stacks of a run or less, locate
// and sweep in one pass: every path, one image to more than a run, the whole
// output held to the plain form, with the output on and off a cache line.
TEST(SamplerPathsTest, StacksOfLargeImagesMatchThePlainForm) {
    const std::vector<std::pair<const char *, Path>> paths = paths_the_cpu_has();
    const std::int32_t rows = 1031, cols = 1024;
    const std::int32_t max_images = 5;
    Points points = adversarial_points(rows, cols);
    // The start of a smooth warp: runs of cells one below the other.
    const std::ptrdiff_t smooth_count = 4 * rows;
    const Points smooth = smooth_points(rows, cols, static_cast<std::size_t>(smooth_count));
    points.x.insert(points.x.end(), smooth.x.begin(), smooth.x.begin() + smooth_count);
    points.y.insert(points.y.end(), smooth.y.begin(), smooth.y.begin() + smooth_count);
    const auto point_count = static_cast<std::int32_t>(points.x.size());
    const std::vector<double> image = adversarial_pixels(std::int64_t{rows} * cols * max_images, 11);
    for (const auto &[name, path] : paths) {
        for (std::int32_t images : {1, 2, 3, 4, 5}) {
            SCOPED_TRACE(name);
            const auto misalign = static_cast<std::size_t>(images % 2);
            EXPECT_TRUE(agrees_with_plain(path, Case{rows, cols, images, point_count, misalign}, image, points));
        }
    }
}

// Images just above 2^18 pixels, which a path may take in one pass without
// the tile when the stack is a run or shorter: every path, every point count
// of the list (the passes' first and last vectors), one image to more than a
// run, the output on and off a cache line.
TEST(SamplerPathsTest, ImagesJustLargeEnoughForOnePassMatchThePlainFormAtEveryPointCount) {
    const std::vector<std::pair<const char *, Path>> paths = paths_the_cpu_has();
    const std::int32_t rows = 513, cols = 512;  // 262656 pixels
    const std::int32_t max_images = 5;
    // Scattered points, then a smooth warp's runs of cells.
    const Points scattered = adversarial_points(rows, cols);
    const Points smooth = smooth_points(rows, cols, static_cast<std::size_t>(kPointCounts.back()));
    ASSERT_GE(scattered.x.size(), static_cast<std::size_t>(kPointCounts.back()));
    const std::vector<double> image = adversarial_pixels(std::int64_t{rows} * cols * max_images, 13);
    for (const Points *which : {&scattered, &smooth}) {
        for (const auto &[name, path] : paths) {
            SCOPED_TRACE(name);
            for (std::int32_t images = 1; images <= max_images; ++images) {
                for (std::int32_t p : kPointCounts) {
                    const Case c{rows, cols, images, p, static_cast<std::size_t>(p + images) % 3};
                    ASSERT_TRUE(agrees_with_plain(path, c, image, *which));
                }
            }
        }
    }
}

// With no points or no images nothing is written on any path, and the
// buffers that are then empty may be null, as a host gives them: the
// sanitizers catch an address formed from one.
TEST(SamplerPathsTest, NoPointsOrNoImagesWriteNothingOnAnyPath) {
    const std::vector<std::pair<const char *, Path>> paths = paths_the_cpu_has();
    const std::vector<double> image(12, 1.0);
    const double x[] = {2.0}, y[] = {2.0};
    struct Empty {
        std::int32_t points, images, rows, cols;
        bool null_image;  // no images: the stack is empty too
    };
    const Empty cases[] = {{0, 1, 3, 4, false},  {-5, 1, 3, 4, false}, {1, 0, 3, 4, true},   {1, -3, 3, 4, true},
                           {0, 1, 1, 12, false}, {-5, 1, 1, 12, false}, {1, 0, 1, 12, true}, {0, 0, 0, 0, true}};
    for (const auto &[name, path] : paths) {
        for (const Empty &c : cases) {
            double untouched = kUnwritten;
            path(c.null_image ? nullptr : image.data(), x, y, &untouched, c.points, c.rows, c.cols, c.images);
            EXPECT_TRUE(unwritten::is_unwritten(untouched))
                << name << " path, P = " << c.points << ", K = " << c.images << ", " << c.rows << "x" << c.cols;
            path(c.null_image ? nullptr : image.data(), x, y, nullptr, c.points, c.rows, c.cols, c.images);
        }
    }
}

}  // namespace
