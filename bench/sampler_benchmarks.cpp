// The sampler on workloads B1 to B4, against its plain form, OpenCV's remap
// on one thread and the memory floor. Every benchmark reports ns_per_sample:
// nanoseconds per output value (one point in one image).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel_dispatch.h"
#include "memory_floor.h"
#include "plain_sample_stack_bilinear.h"
#include "sample_stack_bilinear.h"
#include "sample_stack_bilinear_paths.h"

namespace {

// A stack, the points to sample it at and room for the result, with the same
// points as OpenCV's maps. Our images are column-major, so OpenCV sees each
// as a Cols x Rows row-major matrix: its map x is our row Y - 1, its map y our
// column X - 1 (OpenCV's coordinates are 0-based, ours 1-based).
struct SamplerWorkload {
    std::int32_t rows, cols, images;
    std::int32_t point_rows, point_cols;  // the points form a point_rows x point_cols grid
    std::vector<double> image, x, y, output;
    std::vector<float> map_x, map_y;
    std::vector<double> image_by_4, output_by_4;  // four images interleaved, for 4-channel remap

    std::int64_t points() const { return static_cast<std::int64_t>(point_rows) * point_cols; }
    std::int64_t samples() const { return points() * images; }
};

enum class Points { SmoothWarp, UniformRandom };

std::unique_ptr<SamplerWorkload> make_workload(std::int32_t rows, std::int32_t cols, std::int32_t images,
                                               Points points, bool interleave_by_4) {
    auto w = std::make_unique<SamplerWorkload>();
    w->rows = rows;
    w->cols = cols;
    w->images = images;
    w->point_rows = rows;
    w->point_cols = cols;
    const std::int64_t plane = static_cast<std::int64_t>(rows) * cols;
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    w->image.resize(static_cast<std::size_t>(plane * images));
    for (double &v : w->image) v = unit(random);

    const std::int64_t p_count = w->points();
    w->x.resize(static_cast<std::size_t>(p_count));
    w->y.resize(static_cast<std::size_t>(p_count));
    for (std::int32_t c = 1; c <= cols; ++c) {
        for (std::int32_t r = 1; r <= rows; ++r) {
            const std::size_t p = static_cast<std::size_t>((r - 1) + static_cast<std::int64_t>(rows) * (c - 1));
            if (points == Points::SmoothWarp) {
                w->x[p] = c + 0.3 * std::sin(r / 40.0) + 0.2;
                w->y[p] = r + 0.3 * std::cos(c / 50.0) + 0.1;
            } else {
                w->x[p] = 1.0 + (cols - 1) * unit(random);
                w->y[p] = 1.0 + (rows - 1) * unit(random);
            }
        }
    }
    w->output.assign(static_cast<std::size_t>(w->samples()), 0.0);
    w->map_x.resize(w->x.size());
    w->map_y.resize(w->x.size());
    for (std::size_t p = 0; p < w->x.size(); ++p) {
        w->map_x[p] = static_cast<float>(w->y[p] - 1.0);
        w->map_y[p] = static_cast<float>(w->x[p] - 1.0);
    }
    if (interleave_by_4) {
        w->image_by_4.resize(w->image.size());
        for (std::int32_t g = 0; g < images / 4; ++g)
            for (std::int64_t i = 0; i < plane; ++i)
                for (int j = 0; j < 4; ++j)
                    w->image_by_4[static_cast<std::size_t>((g * plane + i) * 4 + j)] =
                        w->image[static_cast<std::size_t>((4 * g + j) * plane + i)];
        w->output_by_4.assign(w->output.size(), 0.0);
    }
    return w;
}

// Built on first use and kept: the benchmarks of one workload are
// interleaved with those of the others.
const SamplerWorkload &workload(const std::string &name) {
    static std::unique_ptr<SamplerWorkload> b1, b2, b3, b4;
    if (name == "B1") {
        if (!b1) b1 = make_workload(1024, 1024, 1, Points::SmoothWarp, false);
        return *b1;
    }
    if (name == "B2") {
        if (!b2) b2 = make_workload(256, 256, 64, Points::SmoothWarp, true);
        return *b2;
    }
    if (name == "B3") {
        if (!b3) b3 = make_workload(1024, 1024, 1, Points::UniformRandom, false);
        return *b3;
    }
    if (!b4) b4 = make_workload(2048, 2048, 16, Points::SmoothWarp, false);
    return *b4;
}

using SamplerFunction = void (*)(const double *, const double *, const double *, double *, std::int32_t,
                                 std::int32_t, std::int32_t, std::int32_t, double);

void report_per_sample(benchmark::State &state, std::int64_t samples) {
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(samples) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run_sampler(benchmark::State &state, const std::string &name, SamplerFunction sampler) {
    const SamplerWorkload &w = workload(name);
    double *out = const_cast<double *>(w.output.data());
    for (auto _ : state) {
        sampler(w.image.data(), w.x.data(), w.y.data(), out, static_cast<std::int32_t>(w.points()), w.rows, w.cols,
                w.images, std::numeric_limits<double>::quiet_NaN());
        benchmark::ClobberMemory();
    }
    report_per_sample(state, w.samples());
}

// K single-channel remaps, or K / 4 four-channel ones.
void run_opencv(benchmark::State &state, const std::string &name, int channels) {
    cv::setNumThreads(1);
    const SamplerWorkload &w = workload(name);
    const cv::Mat map_x(w.point_cols, w.point_rows, CV_32F, const_cast<float *>(w.map_x.data()));
    const cv::Mat map_y(w.point_cols, w.point_rows, CV_32F, const_cast<float *>(w.map_y.data()));
    const cv::Scalar border = cv::Scalar::all(std::numeric_limits<double>::quiet_NaN());
    const std::int64_t plane = static_cast<std::int64_t>(w.rows) * w.cols;
    const std::int64_t points = w.points();
    const double *image = channels == 1 ? w.image.data() : w.image_by_4.data();
    double *output = const_cast<double *>(channels == 1 ? w.output.data() : w.output_by_4.data());
    const int type = CV_MAKETYPE(CV_64F, channels);
    for (auto _ : state) {
        for (std::int32_t k = 0; k < w.images; k += channels) {
            const cv::Mat src(w.cols, w.rows, type, const_cast<double *>(image + plane * k));
            cv::Mat dst(w.point_cols, w.point_rows, type, output + points * k);
            cv::remap(src, dst, map_x, map_y, cv::INTER_LINEAR, cv::BORDER_CONSTANT, border);
        }
        benchmark::ClobberMemory();
    }
    report_per_sample(state, w.samples());
}

void run_floor(benchmark::State &state, const std::string &name) {
    const SamplerWorkload &w = workload(name);
    const double *inputs[] = {w.image.data(), w.x.data(), w.y.data()};
    const std::size_t counts[] = {w.image.size(), w.x.size(), w.y.size()};
    double *out = const_cast<double *>(w.output.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(stream_memory_floor(inputs, counts, 3, out, w.output.size()));
        benchmark::ClobberMemory();
    }
    report_per_sample(state, w.samples());
}

int register_sampler_benchmarks() {
    for (const std::string name : {"B1", "B2", "B3", "B4"}) {
        benchmark::RegisterBenchmark((name + "/stackwarp").c_str(), run_sampler, name, &sample_stack_bilinear);
        // Each path that the CPU has, beside the dispatched one.
#if STACKWARP_X86
        if (stackwarp::cpu_has_avx512())
            benchmark::RegisterBenchmark((name + "/stackwarp_avx512").c_str(), run_sampler, name,
                                         &stackwarp::bilinear::sample_stack_bilinear_avx512);
        if (stackwarp::cpu_has_avx2_fma())
            benchmark::RegisterBenchmark((name + "/stackwarp_avx2").c_str(), run_sampler, name,
                                         &stackwarp::bilinear::sample_stack_bilinear_avx2);
#endif
        benchmark::RegisterBenchmark((name + "/stackwarp_scalar").c_str(), run_sampler, name,
                                     &stackwarp::bilinear::sample_stack_bilinear_scalar);
        benchmark::RegisterBenchmark((name + "/plain").c_str(), run_sampler, name, &plain_sample_stack_bilinear);
        benchmark::RegisterBenchmark((name + "/opencv").c_str(), run_opencv, name, 1);
        if (name == "B2") benchmark::RegisterBenchmark((name + "/opencv_4ch").c_str(), run_opencv, name, 4);
        benchmark::RegisterBenchmark((name + "/floor").c_str(), run_floor, name);
    }
    return 0;
}

const int registered = register_sampler_benchmarks();

}  // namespace
