// What a NaN result of the sampler is, on every path and at every address:
// the first NaN pixel among those of the point's sum, in the sum's order
// (bottom-left, top-left, top-right, bottom-right; only the pixels inside for
// one-row and one-column images), with its quiet bit set and its sign and
// payload kept; the fill when none of them is NaN. The expected bits of each
// case are worked out by hand from that rule, next to the case.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "double_bits.h"
#include "line_offset.h"
#include "sample_stack_bilinear.h"
#include "sample_stack_bilinear_paths.h"
#include "target_arm64.h"
#include "target_x86.h"
#include "unwritten.h"

namespace {

using double_bits::bits;
using double_bits::from_bits;
using double_bits::hex;
using line_offset::placed;

constexpr std::uint64_t kPlainNaN = 0x7ff8000000000000u;     // Octave's NaN
constexpr std::uint64_t kNegativeNaN = 0xfff8000000000000u;  // x86's default NaN
constexpr std::uint64_t kNA = 0x7ff840f440000000u;           // Octave's NA
constexpr std::uint64_t kSignalling = 0x7ff0000000000badu;
constexpr std::uint64_t kSignallingQuieted = 0x7ff8000000000badu;
constexpr std::uint64_t kNegativeSignalling = 0xfff4000000000001u;
constexpr std::uint64_t kNegativeSignallingQuieted = 0xfffc000000000001u;
constexpr std::uint64_t kNegativePayload = 0xfff80000000dead1u;
constexpr std::uint64_t kInf = 0x7ff0000000000000u;
constexpr std::uint64_t kMinusInf = 0xfff0000000000000u;
constexpr std::uint64_t kZero = 0x0000000000000000u;
constexpr std::uint64_t kMinusZero = 0x8000000000000000u;
constexpr std::uint64_t kSubnormal = 0x0000000000000001u;  // 2^-1074
constexpr std::uint64_t kMinusSubnormal = 0x8000000000000001u;
// The fill, a NaN that no pixel holds.
constexpr std::uint64_t kFill = 0x7ff80000000f111eu;

double d(std::uint64_t pattern) { return from_bits(pattern); }

// An image, column-major, given row by row for reading.
struct Image {
    const char *name;
    std::int32_t rows, cols;
    std::vector<double> pixels;  // column-major
};

Image image_of(const char *name, std::int32_t rows, std::int32_t cols, const std::vector<double> &row_major) {
    Image image{name, rows, cols, std::vector<double>(row_major.size())};
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < cols; ++c) image.pixels[r + rows * c] = row_major[c + cols * r];
    return image;
}

struct Point {
    double x, y;
    std::uint64_t expected;
    const char *why;
    bool outside = false;
};

Point outside(double x, double y, const char *why) { return {x, y, kFill, why, true}; }

struct Table {
    Image image;
    std::vector<Point> points;
};

std::vector<Table> tables() {
    std::vector<Table> all;
    // NaNs of every kind. Rows:
    //   -NaN   Inf   1
    //   NA     -0    sNaN
    //   1e300  -NaN' 2^-1074      (-NaN' a negative NaN with a payload)
    all.push_back({image_of("NaNs", 3, 3,
                            {d(kNegativeNaN), d(kInf), 1.0, d(kNA), d(kMinusZero), d(kSignalling), 1e300,
                             d(kNegativePayload), d(kSubnormal)}),
                   {{1, 1, kNA, "cell (1,1): bottom-left NA at weight 0 comes before top-left -NaN at weight 1"},
                    {1.5, 1.25, kNA, "cell (1,1) inside: NA first again"},
                    {2, 2, kNegativePayload, "cell (2,2): bottom-left -NaN' at weight 0, sign and payload kept"},
                    {2, 1, kSignallingQuieted, "cell (1,2): no NaN before bottom-right sNaN, quieted"},
                    {2.75, 1.5, kSignallingQuieted, "cell (1,2) inside"},
                    {3, 2, kNegativePayload, "x = Cols: cell (2,2) with fx = 1"},
                    {1, 3, kNA, "y = Rows: cell (2,1) with fy = 1; bottom-left 1e300, then top-left NA"},
                    {1, 2.5, kNA, "cell (2,1): half of 1e300, then NA"},
                    {3, 3, kNegativePayload, "x = Cols, y = Rows: -NaN' at weight 0"},
                    outside(0.5, 1, "left of the image"),
                    outside(d(kPlainNaN), 1, "NaN coordinate"),
                    outside(1, 3.5, "below the last row")}});
    // No NaN pixel. Rows:
    //   1        Inf     -Inf
    //   -0       2       1e300
    //   2^-1074  -1e300  1e300
    all.push_back({image_of("infinities", 3, 3, {1.0, d(kInf), d(kMinusInf), d(kMinusZero), 2.0, 1e300, d(kSubnormal),
                                                 -1e300, 1e300}),
                   {{1, 1, kFill, "cell (1,1): 0 x Inf, no NaN pixel: the fill"},
                    {1.5, 1, kInf, "cell (1,1), fx = 0.5: half of Inf"},
                    {2.5, 1, kFill, "cell (1,2), fx = 0.5: Inf - Inf, no NaN pixel: the fill"},
                    {3, 1, kFill, "x = Cols: cell (1,2), 0 x Inf"},
                    {2, 2, bits(2.0), "cell (2,2): 0 x -1e300 + 2 + 0 x 1e300 + 0 x 1e300"},
                    {3, 3, bits(1e300), "x = Cols, y = Rows: the bottom-right pixel alone"},
                    {1, 2, kZero, "cell (2,1): +0 + -0 + 0 + -0 is +0"}}});
    // The sign of zero. Rows:
    //   -0      -1
    //   -1e300  -2^-1074
    all.push_back({image_of("negative zero", 2, 2, {d(kMinusZero), -1.0, -1e300, d(kMinusSubnormal)}),
                   {{1, 1, kMinusZero, "every product -0"},
                    {2, 2, kMinusSubnormal, "x = Cols, y = Rows: -0 + -0 + -0 + -2^-1074"},
                    {1.5, 1, bits(-0.5), "half of -1"}}});
    // One row: only the cell's bottom-left and bottom-right pixels enter.
    //   -NaN  1  Inf  NA
    all.push_back({image_of("one row", 1, 4, {d(kNegativeNaN), 1.0, d(kInf), d(kNA)}),
                   {{1, 1, kNegativeNaN, "-NaN at weight 1"},
                    {2, 1, kFill, "1, then Inf at weight 0: no NaN pixel"},
                    {2.5, 1, kInf, "halves of 1 and Inf"},
                    {3, 1, kNA, "Inf at weight 1, then NA at weight 0"},
                    {4, 1, kNA, "x = Cols: Inf at weight 0, then NA"},
                    outside(2, 1.5, "off the row")}});
    // One column: only the cell's top-right and bottom-right pixels enter.
    //   1; -sNaN; -0; -Inf
    all.push_back({image_of("one column", 4, 1, {1.0, d(kNegativeSignalling), d(kMinusZero), d(kMinusInf)}),
                   {{1, 1, kNegativeSignallingQuieted, "1, then -sNaN at weight 0, quieted"},
                    {1, 2.5, kNegativeSignallingQuieted, "-sNaN first"},
                    {1, 3, kFill, "-0, then -Inf at weight 0"},
                    {1, 3.5, kMinusInf, "halves of -0 and -Inf"},
                    {1, 4, kMinusInf, "y = Rows: -0 at weight 0, then -Inf"},
                    outside(0.5, 2, "off the column")}});
    all.push_back({image_of("one NA pixel", 1, 1, {d(kNA)}), {{1, 1, kNA, "NA at weight 1"}}});
    all.push_back({image_of("one signalling pixel", 1, 1, {d(kSignalling)}),
                   {{1, 1, kSignallingQuieted, "sNaN, quieted"}, outside(1.5, 1, "right of the pixel")}});
    all.push_back({image_of("one infinite pixel", 1, 1, {d(kMinusInf)}), {{1, 1, kMinusInf, "-Inf at weight 1"}}});
    return all;
}

using Path = void (*)(const double *, const double *, const double *, double *, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t, double);

std::vector<std::pair<const char *, Path>> paths_the_cpu_has() {
    std::vector<std::pair<const char *, Path>> paths = {
        {"scalar", stackwarp::bilinear::sample_stack_bilinear_scalar}, {"dispatched", sample_stack_bilinear}};
#if STACKWARP_X86
    if (stackwarp::cpu_has_avx2_fma()) paths.emplace_back("AVX2", stackwarp::bilinear::sample_stack_bilinear_avx2);
    if (stackwarp::cpu_has_avx512()) paths.emplace_back("AVX-512", stackwarp::bilinear::sample_stack_bilinear_avx512);
#endif
#if STACKWARP_NEON
    paths.emplace_back("NEON", stackwarp::bilinear::sample_stack_bilinear_neon);
#endif
    return paths;
}

// Each table's points go round several times, so that each case lands in
// vector lanes of every position and in the scalar steps around them; the
// image sits at two places of a stack of six whose other images are flat
// (their values 0.5 inside, the fill outside).
constexpr int kRounds = 5;
constexpr std::int32_t kImages = 6;
constexpr std::int32_t kPlacesOfTheImage[] = {2, 5};

TEST(SamplerNaNResults, EveryPathGivesTheRulesBitsAtEveryAddress) {
    for (const Table &table : tables()) {
        const Image &image = table.image;
        const std::int64_t plane = std::int64_t{image.rows} * image.cols;
        std::vector<double> stack(static_cast<std::size_t>(plane * kImages), 0.5);
        for (std::int32_t k : kPlacesOfTheImage)
            std::copy(image.pixels.begin(), image.pixels.end(), stack.begin() + plane * k);
        std::vector<const Point *> order;
        for (int round = 0; round < kRounds; ++round)
            for (std::size_t i = 0; i < table.points.size(); ++i)
                order.push_back(&table.points[(i + static_cast<std::size_t>(round)) % table.points.size()]);
        const auto points = static_cast<std::int32_t>(order.size());

        for (const auto &[name, path] : paths_the_cpu_has()) {
            for (std::size_t in_offset = 0; in_offset < 8; ++in_offset) {
                std::vector<double> stack_storage, x_storage, y_storage;
                double *pixels = placed(stack_storage, stack.size(), in_offset);
                std::copy(stack.begin(), stack.end(), pixels);
                double *x = placed(x_storage, order.size(), in_offset);
                double *y = placed(y_storage, order.size(), in_offset);
                for (std::size_t p = 0; p < order.size(); ++p) {
                    x[p] = order[p]->x;
                    y[p] = order[p]->y;
                }
                for (std::size_t out_offset = 0; out_offset < 8; ++out_offset) {
                    std::vector<double> out_storage;
                    double *out = placed(out_storage, order.size() * kImages, out_offset);
                    path(pixels, x, y, out, points, image.rows, image.cols, kImages, d(kFill));
                    for (std::int32_t k = 0; k < kImages; ++k) {
                        const bool tested = k == kPlacesOfTheImage[0] || k == kPlacesOfTheImage[1];
                        for (std::size_t p = 0; p < order.size(); ++p) {
                            const Point &point = *order[p];
                            const std::uint64_t expected =
                                tested ? point.expected : point.outside ? kFill : bits(0.5);
                            const std::uint64_t got = bits(out[p + order.size() * static_cast<std::size_t>(k)]);
                            if (got == expected) continue;
                            ADD_FAILURE() << name << " path, image \"" << image.name << "\" at place " << k
                                          << ", x = " << point.x << ", y = " << point.y << " (" << point.why
                                          << "), inputs " << in_offset << " and output " << out_offset
                                          << " doubles past a line: got " << hex(got) << ", expected "
                                          << hex(expected);
                            return;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
