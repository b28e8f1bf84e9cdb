// The displacement kernel on workloads D1 and D2 against its plain form.
// Every benchmark reports ns_per_pixel: nanoseconds per interior pixel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compute_displacement_field.h"
#include "compute_displacement_field_paths.h"
#include "cpu_features.h"
#include "plain_compute_displacement_field.h"

namespace {

// A random rows x cols x 3 feature image in [0, 1) and room for both fields.
struct DisplacementWorkload {
    std::int32_t rows, cols;
    std::vector<double> features, column, row, scratch;

    std::int64_t interior_pixels() const { return std::int64_t{rows - 10} * (cols - 10); }
};

constexpr double kSigma = -0.05;

std::unique_ptr<DisplacementWorkload> make_workload(std::int32_t rows, std::int32_t cols) {
    auto w = std::make_unique<DisplacementWorkload>();
    w->rows = rows;
    w->cols = cols;
    const std::size_t plane = static_cast<std::size_t>(rows) * cols;
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    w->features.resize(3 * plane);
    for (double &v : w->features) v = unit(random);
    w->column.assign(plane, 0.0);
    w->row.assign(plane, 0.0);
    w->scratch.assign(displacement_scratch_doubles(rows, cols), 0.0);
    return w;
}

DisplacementWorkload &workload(const std::string &name) {
    static std::unique_ptr<DisplacementWorkload> d1, d2;
    if (name == "D1") {
        if (!d1) d1 = make_workload(1024, 1024);
        return *d1;
    }
    if (!d2) d2 = make_workload(4096, 4096);
    return *d2;
}

using Kernel = void (*)(const double *, std::int32_t, std::int32_t, double, double *, double *, double *);

// The baseline: the plain form with the C library's exp, as the kernel was
// first written. It keeps no edges and needs no scratch.
void plain(const double *features, std::int32_t rows, std::int32_t cols, double sigma, double *column, double *row,
           double *) {
    plain_compute_displacement_field_std_exp(features, rows, cols, sigma, column, row);
}

void run_kernel(benchmark::State &state, const std::string &name, Kernel kernel) {
    DisplacementWorkload &w = workload(name);
    for (auto _ : state) {
        kernel(w.features.data(), w.rows, w.cols, kSigma, w.column.data(), w.row.data(), w.scratch.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_pixel"] =
        benchmark::Counter(static_cast<double>(w.interior_pixels()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

int register_displacement_benchmarks() {
    for (const std::string name : {"D1", "D2"}) {
        benchmark::RegisterBenchmark((name + "/stackwarp").c_str(), run_kernel, name, &compute_displacement_field);
#if STACKWARP_X86
        // Each path that the CPU has, beside the dispatched one.
        if (stackwarp::cpu_has_avx512()) {
            benchmark::RegisterBenchmark((name + "/stackwarp_avx512").c_str(), run_kernel, name,
                                         &stackwarp::displacement::compute_displacement_field_avx512);
        }
        if (stackwarp::cpu_has_avx2_fma()) {
            benchmark::RegisterBenchmark((name + "/stackwarp_avx2").c_str(), run_kernel, name,
                                         &stackwarp::displacement::compute_displacement_field_avx2);
        }
#endif
        benchmark::RegisterBenchmark((name + "/stackwarp_scalar").c_str(), run_kernel, name,
                                     &stackwarp::displacement::compute_displacement_field_scalar);
        benchmark::RegisterBenchmark((name + "/plain").c_str(), run_kernel, name, &plain);
    }
    return 0;
}

const int registered = register_displacement_benchmarks();

}  // namespace
