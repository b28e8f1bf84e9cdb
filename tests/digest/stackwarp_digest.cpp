// Prints one hex digest of both kernels' outputs on a few fixed workloads.
//
// The same digest on every machine, compiler and build means the same bits:
// the workloads are built from integers by operations that are exact (or
// single roundings, where no fused multiply-add could change them), so only
// the kernels' own arithmetic can move the digest. Every output element is
// hashed, the frame that driftmap leaves alone included, and every NaN by
// its bits: its sign and payload are fixed as docs/exactness.md says.
//
// `stackwarp_digest` prints the digest; `--each` prints the digest of each
// workload before it, to show which kernel moved; `--expect HEX` does the same
// and fails unless the digest is HEX. The kernels' build takes the digest of
// every path that the CPU has, up to the one this build dispatches (the AVX2
// path in a build capped at it; NEON and scalar on AArch64), and each must be
// the same.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bit_pattern.h"

#if STACKWARP_DIGEST_OF_PLAIN_FORMS
#include "plain_compute_displacement_field.h"
#include "plain_sample_stack_bilinear.h"
#else
#include "compute_displacement_field.h"
#include "compute_displacement_field_paths.h"
#include "kernel_dispatch.h"
#include "sample_stack_bilinear_paths.h"
#endif

namespace {

#if STACKWARP_DIGEST_OF_PLAIN_FORMS
// The same workloads through the plain one-point-at-a-time forms, which share
// no code with the kernels' paths: the committed digest is theirs.
struct Kernels {
    void sample(const double *image, const double *x, const double *y, double *out, std::int32_t points,
                std::int32_t rows, std::int32_t cols, std::int32_t images, double fill) const {
        plain_sample_stack_bilinear(image, x, y, out, points, rows, cols, images, fill);
    }
    void displace(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                  double *column_displacement, double *row_displacement) const {
        plain_compute_displacement_field(features, rows, cols, sigma, column_displacement, row_displacement);
    }
};
#else
// Both kernels on one of their paths.
struct Kernels {
    stackwarp::VectorPath path;

    void sample(const double *image, const double *x, const double *y, double *out, std::int32_t points,
                std::int32_t rows, std::int32_t cols, std::int32_t images, double fill) const {
        stackwarp::run_path<stackwarp::bilinear::SamplerPaths>(path, image, x, y, out, points, rows, cols, images,
                                                               fill);
    }
    // With the scratch memory that the kernel asks for, as the entry point
    // gives it.
    void displace(const double *features, std::int32_t rows, std::int32_t cols, double sigma,
                  double *column_displacement, double *row_displacement) const {
        std::vector<double> scratch(displacement_scratch_doubles(rows, cols));
        stackwarp::run_path<stackwarp::displacement::DisplacementPaths>(
            path, features, rows, cols, sigma, column_displacement, row_displacement, scratch.data());
    }
};
#endif

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 64-bit FNV-1a over each double's bit pattern, low byte first.
class Digest {
  public:
    void add(double value) {
        const std::uint64_t pattern = stackwarp::bits_of(value);
        for (int byte = 0; byte < 8; ++byte) {
            state_ ^= (pattern >> (8 * byte)) & 0xffu;
            state_ *= 0x100000001b3u;
        }
    }
    void add(const std::vector<double> &values) {
        for (double v : values) add(v);
    }
    void add(std::uint64_t word) { add(stackwarp::double_of(word)); }
    std::uint64_t value() const { return state_; }

  private:
    std::uint64_t state_ = 0xcbf29ce484222325u;
};

// splitmix64: integers only, the same sequence everywhere.
class Numbers {
  public:
    explicit Numbers(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1): 53 random bits times a power of two, exact.
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    // An integer in [0, n).
    std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }
    // A multiple of 1/1024 in [low, high]: an integer over a power of two,
    // exact for the ranges used here.
    double grid(std::int64_t low, std::int64_t high) {
        return static_cast<double>(low * 1024 + below((high - low) * 1024 + 1)) * 0x1p-10;
    }

  private:
    std::uint64_t state_;
};

struct Workload {
    std::string name;
    std::uint64_t digest;
};

// Coordinates that test the sampler's edges: the bounds themselves, a step
// inside and outside them, the last row and column, and non-finite values.
std::vector<double> edge_coordinates(std::int32_t size) {
    const double last = static_cast<double>(size);
    return {1.0, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0), last, std::nextafter(last, 0.0),
            std::nextafter(last, 2.0 * last + 1.0), 0.0, -0.0, -1.0, last + 1.0, 0.5, last - 0.5,
            kNaN, kInf, -kInf, 1e300, -1e300, 2147483648.0, -2147483649.0};
}

using stackwarp::double_of;

// What a pixel or feature of the NaN-rich workloads is: one in two a NaN of
// either sign (Octave's NA, a signalling one, one with a payload), an
// infinity, a zero of either sign, a huge or a subnormal value; the rest
// in [0, 1).
double rich_value(Numbers &numbers) {
    static const double kRich[] = {kNaN,          -kNaN,          double_of(0x7ff840f440000000u),
                                   double_of(0x7ff0000000000badu), double_of(0xfff80000000dead1u),
                                   kInf,          -kInf,          0.0,
                                   -0.0,          1e300,          -1e300,
                                   0x1p-1074,     -0x1p-1060};
    const std::int64_t pick = numbers.below(2 * static_cast<std::int64_t>(sizeof kRich / sizeof kRich[0]));
    return pick < static_cast<std::int64_t>(sizeof kRich / sizeof kRich[0]) ? kRich[pick] : numbers.unit();
}

enum class Pixels { Plain, Special, Rich };

Workload bilinear_workload(const Kernels &kernels, const std::string &name, std::int32_t rows, std::int32_t cols, std::int32_t images,
                           std::int32_t random_points, std::uint64_t seed, Pixels pixels,
                           double fill = kNaN) {
    Numbers numbers(seed);
    std::vector<double> stack(static_cast<std::size_t>(rows) * cols * images);
    for (double &v : stack) v = pixels == Pixels::Rich ? rich_value(numbers) : numbers.unit();
    const bool special_pixels = pixels == Pixels::Special;
    if (special_pixels && stack.size() >= 8) {
        // A NaN, both infinities, a negative zero and a huge value, scattered.
        stack[1] = kNaN;
        stack[stack.size() / 3] = kInf;
        stack[stack.size() / 2] = -kInf;
        stack[stack.size() - 2] = -0.0;
        stack[stack.size() - 3] = 1e308;
    }
    std::vector<double> x, y;
    // Every pairing of the edge coordinates, then random points on a fine
    // grid that reaches a little outside the image.
    for (double xe : edge_coordinates(cols)) {
        for (double ye : edge_coordinates(rows)) {
            x.push_back(xe);
            y.push_back(ye);
        }
    }
    for (std::int32_t p = 0; p < random_points; ++p) {
        // A third of the points on the pixel grid, where three pixels of the
        // cell have weight 0, in the rich workloads.
        const bool on_grid = pixels == Pixels::Rich && numbers.below(3) == 0;
        x.push_back(on_grid ? static_cast<double>(1 + numbers.below(cols)) : numbers.grid(0, cols + 1));
        y.push_back(on_grid ? static_cast<double>(1 + numbers.below(rows)) : numbers.grid(0, rows + 1));
    }
    const auto points = static_cast<std::int32_t>(x.size());
    std::vector<double> output(static_cast<std::size_t>(points) * images, 0.25);
    kernels.sample(stack.data(), x.data(), y.data(), output.data(), points, rows, cols, images, fill);
    Digest digest;
    digest.add(static_cast<std::uint64_t>(points));
    digest.add(output);
    return {name, digest.value()};
}

Workload displacement_workload(const Kernels &kernels, const std::string &name, std::int32_t rows, std::int32_t cols, double sigma,
                               std::uint64_t seed, bool special_features, bool rich_features = false) {
    Numbers numbers(seed);
    std::vector<double> features(static_cast<std::size_t>(rows) * cols * 3);
    // Rich features: one in sixteen drawn as the rich pixels are, so that
    // some 3 x 3 blocks hold no special value and most hold one.
    for (double &v : features) v = rich_features && numbers.below(16) == 0 ? rich_value(numbers) : numbers.unit();
    if (special_features && rows > 20 && cols > 20) {
        const std::size_t plane = static_cast<std::size_t>(rows) * cols;
        features[8 + static_cast<std::size_t>(rows) * 9] = kNaN;              // channel 0, inside
        features[plane + 15 + static_cast<std::size_t>(rows) * 14] = kInf;    // channel 1, inside
        features[2 * plane + 4 + static_cast<std::size_t>(rows) * 12] = -kInf;  // channel 2, on the frame
        features[2 * plane + 12 + static_cast<std::size_t>(rows) * 17] = 1e200;  // a squared distance that overflows
    }
    const std::size_t pixels = static_cast<std::size_t>(rows) * cols;
    // The frame keeps what is there: a value no computation gives.
    std::vector<double> dx(pixels, 0.125), dy(pixels, -0.125);
    kernels.displace(features.data(), rows, cols, sigma, dx.data(), dy.data());
    Digest digest;
    digest.add(dx);
    digest.add(dy);
    return {name, digest.value()};
}

std::vector<Workload> all_workloads(const Kernels &k) {
    return {
        bilinear_workload(k, "bilinear 7x5x3, edges and special pixels", 7, 5, 3, 301, 1, Pixels::Special),
        bilinear_workload(k, "bilinear 64x48x2, 2500 points", 64, 48, 2, 2500, 2, Pixels::Plain),
        bilinear_workload(k, "bilinear 1x1x1", 1, 1, 1, 5, 3, Pixels::Plain),
        bilinear_workload(k, "bilinear 1x9x4, one row", 1, 9, 4, 37, 4, Pixels::Special),
        bilinear_workload(k, "bilinear 33x17x9, many images", 33, 17, 9, 1500, 5, Pixels::Special),
        bilinear_workload(k, "bilinear 9x7x5, NaN-rich pixels", 9, 7, 5, 2000, 12, Pixels::Rich),
        bilinear_workload(k, "bilinear 6x2x3, NaN-rich pixels, negative fill", 6, 2, 3, 500, 13, Pixels::Rich,
                          double_of(0xfff800000000beefu)),
        bilinear_workload(k, "bilinear 1x8x2, one row, NaN-rich pixels", 1, 8, 2, 300, 14, Pixels::Rich),
        bilinear_workload(k, "bilinear 7x1x2, one column, NaN-rich pixels", 7, 1, 2, 300, 15, Pixels::Rich),
        bilinear_workload(k, "bilinear 1x1x3, one pixel, NaN-rich pixels", 1, 1, 3, 50, 16, Pixels::Rich),
        displacement_workload(k, "displacement 12x11, sigma -0.05", 12, 11, -0.05, 6, false),
        displacement_workload(k, "displacement 40x30, sigma -0.05", 40, 30, -0.05, 7, false),
        displacement_workload(k, "displacement 37x29, sigma 0.3", 37, 29, 0.3, 8, false),
        displacement_workload(k, "displacement 31x27, special features, sigma -0.001", 31, 27, -0.001, 9, true),
        displacement_workload(k, "displacement 31x27, special features, sigma 1e-3", 31, 27, 1e-3, 9, true),
        displacement_workload(k, "displacement 23x24, sigma 0", 23, 24, 0.0, 10, false),
        displacement_workload(k, "displacement 23x24, sigma -0", 23, 24, -0.0, 10, false),
        displacement_workload(k, "displacement 10x40, nothing inside", 10, 40, -0.05, 11, false),
        displacement_workload(k, "displacement 29x23, NaN-rich features, sigma -0.5", 29, 23, -0.5, 17, false, true),
        displacement_workload(k, "displacement 29x23, NaN-rich features, sigma 2", 29, 23, 2.0, 18, false, true),
    };
}

}  // namespace

int main(int argc, char **argv) {
    bool each = false;
    const char *expected = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--each") == 0) {
            each = true;
        } else if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc) {
            expected = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--each] [--expect HEX_DIGEST]\n", argv[0]);
            return 2;
        }
    }
#if STACKWARP_DIGEST_OF_PLAIN_FORMS
    const std::vector<Kernels> runs = {Kernels{}};
    auto name_of = [](const Kernels &) { return "plain forms"; };
#else
    std::vector<Kernels> runs;
    for (stackwarp::VectorPath path = stackwarp::dispatched_path();; path = stackwarp::narrower_path(path)) {
        runs.push_back(Kernels{path});
        if (path == stackwarp::VectorPath::scalar) break;
    }
    auto name_of = [](const Kernels &kernels) { return stackwarp::path_name(kernels.path); };
#endif
    bool all_agree = true;
    std::string first;
    for (const Kernels &kernels : runs) {
        Digest total;
        if (runs.size() > 1) std::printf("%s path:\n", name_of(kernels));
        for (const Workload &w : all_workloads(kernels)) {
            if (each || expected != nullptr) std::printf("%016" PRIx64 "  %s\n", w.digest, w.name.c_str());
            total.add(w.digest);
        }
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016" PRIx64, total.value());
        std::printf("%s\n", digest);
        if (first.empty()) first = digest;
        if (expected != nullptr && std::strcmp(digest, expected) != 0) {
            std::printf("the digest %s of the %s path differs from the expected %s\n", digest, name_of(kernels), expected);
            all_agree = false;
        } else if (first != digest) {
            std::printf("the digest %s of the %s path differs from the first, %s\n", digest, name_of(kernels),
                        first.c_str());
            all_agree = false;
        }
    }
    return all_agree ? 0 : 1;
}
