// The long run of the exponential against MPFR: a given number of arguments
// per path (10^9 unless told), drawn from the unit tests' argument sets in
// turn, on all cores. Prints what it checked and every miss, and exits with 1
// if there was one; a path that this CPU does not run is named, with the
// reason, and exits with 3 when it was asked for by name. Not part of
// `make test`; docs/testing.md gives the command.
//
//   exp_long_run [arguments per path] [threads] [path]
//
// path is one of scalar, sse2, avx2, avx512, fused; without it, every path
// that the CPU runs. A threads of 0 takes every core.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "exp_arguments.h"
#include "exp_paths.h"
#include "exp_reference.h"

namespace {

constexpr std::size_t kChunk = 1 << 16;

}  // namespace

int main(int argc, char **argv) {
    const std::uint64_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000u;
    const unsigned asked_threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 0u;
    const unsigned threads = asked_threads != 0 ? asked_threads : std::max(1u, std::thread::hardware_concurrency());
    constexpr int kPathCount = static_cast<int>(std::size(exp_paths::kPaths));
    bool wanted[kPathCount];
    for (int p = 0; p < kPathCount; ++p) wanted[p] = argc <= 3;
    if (argc > 3) {
        const auto *named = std::find_if(std::begin(exp_paths::kPaths), std::end(exp_paths::kPaths),
                                         [&](exp_paths::Path p) { return std::strcmp(exp_paths::identifier_of(p), argv[3]) == 0; });
        if (named == std::end(exp_paths::kPaths)) {
            std::fprintf(stderr, "exp_long_run: no path '%s' (scalar, sse2, avx2, avx512, fused)\n", argv[3]);
            return 2;
        }
        if (!exp_paths::available(*named)) {
            std::printf("%s: not run on this CPU: %s\n", exp_paths::name_of(*named), exp_paths::why_unavailable(*named));
            return 3;
        }
        wanted[named - std::begin(exp_paths::kPaths)] = true;
    }
    if (!exp_reference::thread_safe_mpfr()) {
        std::fprintf(stderr, "exp_long_run: this MPFR keeps no state per thread\n");
        return 2;
    }
    const std::uint64_t chunks = (total + kChunk - 1) / kChunk;
    std::atomic<std::uint64_t> next{0}, done{0};
    std::atomic<std::uint64_t> misses[kPathCount] = {};
    std::atomic<std::uint64_t> checked[kPathCount] = {};
    std::mutex print;
    const auto start = std::chrono::steady_clock::now();

    auto work = [&] {
        std::vector<double> x, expected(kChunk), y(kChunk);
        for (;;) {
            const std::uint64_t chunk = next.fetch_add(1);
            if (chunk >= chunks) return;
            // The sets in turn, each chunk with a seed of its own, apart from
            // the unit tests' seeds.
            const exp_arguments::Set set = exp_arguments::kSets[chunk % std::size(exp_arguments::kSets)];
            exp_arguments::fill(set, 1000000 + chunk, kChunk, x);
            for (std::size_t i = 0; i < kChunk; ++i) expected[i] = exp_reference::correctly_rounded_exp(x[i]);
            for (int p = 0; p < kPathCount; ++p) {
                const exp_paths::Path path = exp_paths::kPaths[p];
                if (!wanted[p] || !exp_paths::available(path)) continue;
                exp_paths::evaluate(path, x.data(), y.data(), kChunk);
                for (std::size_t i = 0; i < kChunk; ++i) {
                    if (exp_reference::same(y[i], expected[i])) continue;
                    misses[p].fetch_add(1);
                    std::lock_guard<std::mutex> lock(print);
                    std::printf("MISS %s: exp(%a) gave %a, MPFR %a\n", exp_paths::name_of(path), x[i], y[i],
                                expected[i]);
                }
                checked[p].fetch_add(kChunk);
            }
            const std::uint64_t finished = done.fetch_add(1) + 1;
            if (finished % (chunks / 10 + 1) == 0) {
                std::lock_guard<std::mutex> lock(print);
                std::printf("%" PRIu64 " of %" PRIu64 " chunks\n", finished, chunks);
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread &t : pool) t.join();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uint64_t all_misses = 0;
    for (int p = 0; p < kPathCount; ++p) {
        if (!wanted[p]) continue;
        if (!exp_paths::available(exp_paths::kPaths[p])) {
            std::printf("%s: not run on this CPU: %s\n", exp_paths::name_of(exp_paths::kPaths[p]),
                        exp_paths::why_unavailable(exp_paths::kPaths[p]));
            continue;
        }
        std::printf("%s: %" PRIu64 " arguments, %" PRIu64 " not correctly rounded\n",
                    exp_paths::name_of(exp_paths::kPaths[p]), checked[p].load(), misses[p].load());
        all_misses += misses[p].load();
    }
    std::printf("%.0f s on %u threads\n", seconds, threads);
    return all_misses == 0 ? 0 : 1;
}
