// What every `make bench` run records beside its figures (the "context" of
// Google Benchmark's output): the CPU by its brand string, the widest path
// that it has, and the path that the kernels dispatch to (one for all, as
// every kernel has every path), so that the table of ratios can say which
// path its figures come from.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "kernel_dispatch.h"
#include "target_x86.h"

#if STACKWARP_X86 && !defined(_MSC_VER)
#include <cpuid.h>
#endif

namespace {

// The CPU's brand string (cpuid leaves 0x80000002 to 0x80000004), or
// nothing where there is none.
std::string cpu_brand() {
#if STACKWARP_X86 && !defined(_MSC_VER)
    unsigned words[12] = {};
    if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000004u) return "";
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002u + leaf, &words[4 * leaf], &words[4 * leaf + 1], &words[4 * leaf + 2],
                    &words[4 * leaf + 3]);
    }
    char text[sizeof words + 1] = {};
    std::memcpy(text, words, sizeof words);
    std::string brand(text);
    brand.erase(0, brand.find_first_not_of(' '));
    brand.erase(brand.find_last_not_of(' ') + 1);
    return brand;
#else
    return "";
#endif
}

int add_context() {
    benchmark::AddCustomContext("stackwarp_cpu", cpu_brand());
    benchmark::AddCustomContext("stackwarp_widest_path", stackwarp::path_name(stackwarp::widest_path_of_cpu()));
    benchmark::AddCustomContext("stackwarp_dispatched_path", stackwarp::path_name(stackwarp::dispatched_path()));
    return 0;
}

const int added = add_context();

}  // namespace
