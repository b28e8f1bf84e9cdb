// The emulation itself, on a CPU with AVX-512: this build's AVX-512 paths,
// compiled through SIMDe for AVX2 and FMA, against the same sources compiled
// for the hardware (their namespaces renamed stackwarp_native and
// exp_paths_native, CMakeLists.txt), bit for bit on the same inputs, NaN
// payloads included. An intrinsic whose emulated form differs from the
// instruction in a lane or a case the kernels reach shows here, whatever the
// plain forms say. Skipped where the CPU has no AVX-512 to compare with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "compute_displacement_field.h"
#include "compute_displacement_field_paths.h"
#include "cpu_features.h"
#include "double_bits.h"
#include "exp_paths.h"
#include "line_offset.h"
#include "missing_path.h"
#include "sample_stack_bilinear_paths.h"

// The native builds of the same files.
namespace stackwarp_native::bilinear {
void sample_stack_bilinear_avx512(const double *image_data, const double *x_coords, const double *y_coords,
                                  double *output, std::int32_t point_count, std::int32_t rows, std::int32_t cols,
                                  std::int32_t image_count, double fill) noexcept;
}
namespace stackwarp_native::displacement {
void compute_displacement_field_avx512(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                                       double *column_displacement, double *row_displacement,
                                       double *scratch) noexcept;
}
namespace exp_paths_native {
void evaluate_avx512(const double *x, double *y, std::size_t count);
void fast_step_avx512(const double *x, std::size_t count, int *k, double *hi, double *lo);
}  // namespace exp_paths_native
namespace exp_paths {
void evaluate_avx512(const double *x, double *y, std::size_t count);
void fast_step_avx512(const double *x, std::size_t count, int *k, double *hi, double *lo);
}  // namespace exp_paths

namespace {

using double_bits::bits;
using double_bits::from_bits;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Values that take every branch of the vector code, NaNs with payloads and
// signs of their own among them.
const double kSpecials[] = {from_bits(0x7ff8000000000badULL), from_bits(0xfff80000000d00d0ULL),
                            from_bits(0x7ff4000000000001ULL), kInf, -kInf, -0.0, 0.0, 1e300, -1e300,
                            std::numeric_limits<double>::denorm_min(), 2.2250738585072014e-308, 0x1p31, -0x1p31};

// A value: random in [low, high), a special value, or an integer in range.
double value_in(std::mt19937_64 &random, double low, double high) {
    const int which = static_cast<int>(random() % 16);
    if (which < 3) return kSpecials[random() % (sizeof kSpecials / sizeof kSpecials[0])];
    if (which < 6) return std::floor(std::uniform_real_distribution<double>(low, high)(random));
    if (which == 6) return std::nextafter(std::floor(std::uniform_real_distribution<double>(low, high)(random)), kInf);
    return std::uniform_real_distribution<double>(low, high)(random);
}

// Where the two disagree, as a failure naming the first element that does.
testing::AssertionResult same_bits(const double *emulated, const double *native, std::size_t count,
                                   const char *what) {
    for (std::size_t i = 0; i < count; ++i) {
        if (bits(emulated[i]) != bits(native[i]))
            return testing::AssertionFailure() << what << ": element " << i << " is " << std::hex << bits(emulated[i])
                                               << " emulated, " << bits(native[i]) << " native";
    }
    return testing::AssertionSuccess();
}

class EmulatedAvx512 : public testing::Test {
protected:
    void SetUp() override {
        if (!stackwarp::cpu_has_native_avx512()) GTEST_SKIP() << missing_path::kNoAvx512;
    }
};

TEST_F(EmulatedAvx512, SamplerGivesTheNativeBits) {
    struct Shape {
        std::int32_t rows, cols, images, points;
    };
    // Point counts around the vector width and the tiles, one image of one
    // row, and a stack whose output is streamed past the caches.
    const Shape shapes[] = {{2, 2, 1, 0},    {2, 3, 1, 7},     {3, 2, 2, 8},     {7, 5, 3, 9},
                            {1, 9, 1, 17},   {31, 29, 5, 300}, {64, 48, 9, 2051}, {16, 16, 8, 300001}};
    std::mt19937_64 random(2027);
    const double fill = from_bits(0x7ff80000000f111eULL);
    for (const Shape &s : shapes) {
        std::vector<double> image(static_cast<std::size_t>(s.rows) * s.cols * s.images);
        for (double &v : image) v = value_in(random, -4.0, 4.0);
        std::vector<double> x(s.points), y(s.points);
        // Half the points in runs one below the other, as a smooth warp gives.
        for (std::int32_t p = 0; p < s.points; ++p) {
            const bool in_run = (p / 16) % 2 == 0 && p > 0;
            x[p] = in_run ? x[p - 1] : value_in(random, -1.0, s.cols + 2.0);
            y[p] = in_run ? y[p - 1] + 1.0 : value_in(random, -1.0, s.rows + 2.0);
        }
        const std::size_t out_count = static_cast<std::size_t>(s.points) * s.images;
        for (std::size_t offset = 0; offset < 8; offset += s.points > 100000 ? 4 : 1) {
            std::vector<double> emulated_storage, native_storage;
            double *emulated = line_offset::placed(emulated_storage, out_count, offset);
            double *native = line_offset::placed(native_storage, out_count, offset);
            stackwarp::bilinear::sample_stack_bilinear_avx512(image.data(), x.data(), y.data(), emulated, s.points,
                                                              s.rows, s.cols, s.images, fill);
            stackwarp_native::bilinear::sample_stack_bilinear_avx512(image.data(), x.data(), y.data(), native,
                                                                     s.points, s.rows, s.cols, s.images, fill);
            ASSERT_TRUE(same_bits(emulated, native, out_count, "sampler"))
                << s.rows << "x" << s.cols << "x" << s.images << ", " << s.points << " points, output at offset "
                << offset;
        }
    }
}

TEST_F(EmulatedAvx512, DisplacementKernelGivesTheNativeBits) {
    std::mt19937_64 random(2026);
    const double sigmas[] = {-0.05, 1.0, 0.0, -0.0, std::nan(""), kInf, 1e-300, -1e300};
    for (std::int32_t rows : {11, 12, 17, 18, 19, 27, 40}) {
        for (std::int32_t cols : {11, 13, 24}) {
            std::vector<double> features(3 * static_cast<std::size_t>(rows) * cols);
            for (double &v : features) v = value_in(random, -2.0, 2.0);
            const std::size_t size = static_cast<std::size_t>(rows) * cols;
            for (double sigma : sigmas) {
                std::vector<double> emulated_column(size, 0.0), emulated_row(size, 0.0);
                std::vector<double> native_column(size, 0.0), native_row(size, 0.0);
                std::vector<double> scratch(displacement_scratch_doubles(rows, cols));
                stackwarp::displacement::compute_displacement_field_avx512(
                    features.data(), rows, cols, sigma, emulated_column.data(), emulated_row.data(), scratch.data());
                stackwarp_native::displacement::compute_displacement_field_avx512(
                    features.data(), rows, cols, sigma, native_column.data(), native_row.data(), scratch.data());
                ASSERT_TRUE(same_bits(emulated_column.data(), native_column.data(), size, "column displacement"))
                    << rows << "x" << cols << ", sigma " << sigma;
                ASSERT_TRUE(same_bits(emulated_row.data(), native_row.data(), size, "row displacement"))
                    << rows << "x" << cols << ", sigma " << sigma;
            }
        }
    }
}

// The exponential's lanes and its fast step (head, tail and k before the
// rounding test), over its whole domain and past it, in counts that leave a
// partial last group.
TEST_F(EmulatedAvx512, ExponentialGivesTheNativeBits) {
    std::mt19937_64 random(1);
    std::vector<double> x(100003);
    for (double &v : x) v = value_in(random, -760.0, 720.0);
    std::vector<double> emulated(x.size()), native(x.size());
    exp_paths::evaluate_avx512(x.data(), emulated.data(), x.size());
    exp_paths_native::evaluate_avx512(x.data(), native.data(), x.size());
    ASSERT_TRUE(same_bits(emulated.data(), native.data(), x.size(), "exponential"));

    for (double &v : x) v = std::uniform_real_distribution<double>(-707.0, 707.0)(random);
    std::vector<int> emulated_k(x.size()), native_k(x.size());
    std::vector<double> emulated_tail(x.size()), native_tail(x.size());
    exp_paths::fast_step_avx512(x.data(), x.size(), emulated_k.data(), emulated.data(), emulated_tail.data());
    exp_paths_native::fast_step_avx512(x.data(), x.size(), native_k.data(), native.data(), native_tail.data());
    ASSERT_TRUE(same_bits(emulated.data(), native.data(), x.size(), "fast step's head"));
    ASSERT_TRUE(same_bits(emulated_tail.data(), native_tail.data(), x.size(), "fast step's tail"));
    ASSERT_EQ(emulated_k, native_k);
}

}  // namespace
