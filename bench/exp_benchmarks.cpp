// The correctly rounded exponential, in the vector form of the dispatched
// path (eight lanes with AVX-512, four with AVX2), in four lanes and scalar,
// against the C library's exp (glibc picks its FMA variant where the CPU has
// one), on an array of arguments that stays in the cache. Every benchmark
// reports ns_per_value: nanoseconds per exponential.
//   E1: uniform over [-60, 0], the exponents of driftmap's weights for
//       features in [0, 1) and sigma -0.05;
//   E2: uniform over [-700, 700].
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "exp_correctly_rounded.h"
#include "exp_correctly_rounded_avx2.h"
#include "exp_correctly_rounded_avx512.h"
#include "kernel_dispatch.h"

namespace {

constexpr std::size_t kValues = 4096;

const std::vector<double> &arguments(const std::string &name) {
    static std::vector<double> e1, e2;
    std::vector<double> &x = name == "E1" ? e1 : e2;
    if (x.empty()) {
        std::mt19937_64 random(20261222);
        std::uniform_real_distribution<double> value(name == "E1" ? -60.0 : -700.0, name == "E1" ? 0.0 : 700.0);
        x.resize(kValues);
        for (double &v : x) v = value(random);
    }
    return x;
}

void count_values(benchmark::State &state) {
    state.counters["ns_per_value"] = benchmark::Counter(static_cast<double>(kValues) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// Each iteration: one pass of exp_of_array over the arguments called name.
template <typename ExpOfArray>
void time_exp(benchmark::State &state, const std::string &name, ExpOfArray exp_of_array) {
    const std::vector<double> &x = arguments(name);
    std::vector<double> y(kValues);
    for (auto _ : state) {
        exp_of_array(x.data(), y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    count_values(state);
}

void library_exp(benchmark::State &state, const std::string &name) {
    time_exp(state, name, [](const double *x, double *y) {
        for (std::size_t i = 0; i < kValues; ++i) y[i] = std::exp(x[i]);
    });
}

void scalar_exp(benchmark::State &state, const std::string &name) {
    time_exp(state, name, [](const double *x, double *y) {
        for (std::size_t i = 0; i < kValues; ++i) y[i] = stackwarp::exp_correctly_rounded(x[i]);
    });
}

#if STACKWARP_X86
STACKWARP_AVX2_TARGET void exp_of_array_avx2(const double *x, double *y, std::size_t count) {
    for (std::size_t i = 0; i + 4 <= count; i += 4) {
        _mm256_storeu_pd(y + i, stackwarp::exp_correctly_rounded4(_mm256_loadu_pd(x + i)));
    }
}

STACKWARP_AVX512_TARGET void exp_of_array_avx512(const double *x, double *y, std::size_t count) {
    for (std::size_t i = 0; i + 8 <= count; i += 8) {
        _mm512_storeu_pd(y + i, stackwarp::exp_correctly_rounded8(_mm512_loadu_pd(x + i)));
    }
}

void avx2_exp(benchmark::State &state, const std::string &name) {
    if (!stackwarp::cpu_has_avx2_fma()) {
        state.SkipWithError("needs AVX2 and FMA");
        return;
    }
    time_exp(state, name, [](const double *x, double *y) { exp_of_array_avx2(x, y, kValues); });
}

void avx512_exp(benchmark::State &state, const std::string &name) {
    if (!stackwarp::cpu_has_avx512()) {
        state.SkipWithError("needs AVX-512");
        return;
    }
    time_exp(state, name, [](const double *x, double *y) { exp_of_array_avx512(x, y, kValues); });
}

// The vector form of the path that the kernels' dispatch takes.
void dispatched_exp(benchmark::State &state, const std::string &name) {
    switch (stackwarp::dispatched_path()) {
        case stackwarp::VectorPath::avx512: avx512_exp(state, name); return;
        case stackwarp::VectorPath::avx2: avx2_exp(state, name); return;
        case stackwarp::VectorPath::neon:  // not on x86
        case stackwarp::VectorPath::scalar: scalar_exp(state, name); return;
    }
}
#endif

int register_exp_benchmarks() {
    for (const std::string name : {"E1", "E2"}) {
#if STACKWARP_X86
        benchmark::RegisterBenchmark((name + "/stackwarp").c_str(), dispatched_exp, name);
        // Each vector form that the CPU has, beside the dispatched one.
        if (stackwarp::cpu_has_avx512()) {
            benchmark::RegisterBenchmark((name + "/stackwarp_avx512").c_str(), avx512_exp, name);
        }
        if (stackwarp::cpu_has_avx2_fma()) {
            benchmark::RegisterBenchmark((name + "/stackwarp_avx2").c_str(), avx2_exp, name);
        }
#endif
        benchmark::RegisterBenchmark((name + "/stackwarp_scalar").c_str(), scalar_exp, name);
        benchmark::RegisterBenchmark((name + "/glibc").c_str(), library_exp, name);
    }
    return 0;
}

const int registered = register_exp_benchmarks();

}  // namespace
