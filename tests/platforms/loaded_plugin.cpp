// The entry point under test, taken from a built plug-in at run time, the
// way a host loads it: the entry-point tests are compiled with mexFunction
// renamed to stackwarp_loaded_mexFunction, which forwards every call to the
// mexFunction of the shared library named by STACKWARP_PLUGIN. And the
// plug-in's own test: what its mexfilerequiredapiversion reports, against
// STACKWARP_EXPECTED_RELEASE and STACKWARP_EXPECTED_API_VERSION.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "mex_host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using EntryPoint = void (*)(int, mxArray *[], int, const mxArray *[]);

[[noreturn]] void give_up(const char *what, const char *detail) {
    std::fprintf(stderr, "loaded_plugin: %s: %s\n", what, detail);
    std::exit(2);
}

void *load_plugin() {
    static void *const plugin = [] {
        const char *path = std::getenv("STACKWARP_PLUGIN");
        if (path == nullptr || *path == '\0') give_up("STACKWARP_PLUGIN", "not set");
#if defined(_WIN32)
        HMODULE library = LoadLibraryA(path);
        if (library == nullptr) give_up(path, "LoadLibrary failed");
        return static_cast<void *>(library);
#else
        void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) give_up(path, dlerror());
        return library;
#endif
    }();
    return plugin;
}

// The plug-in's exported function of that name, or null.
void *exported(const char *name) {
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(load_plugin()), name));
#else
    return dlsym(load_plugin(), name);
#endif
}

EntryPoint load_entry_point() {
    void *symbol = exported("mexFunction");
    if (symbol == nullptr) give_up(std::getenv("STACKWARP_PLUGIN"), "no mexFunction");
    return reinterpret_cast<EntryPoint>(symbol);
}

unsigned long expected_number(const char *variable) {
    const char *text = std::getenv(variable);
    if (text == nullptr || *text == '\0') give_up(variable, "not set");
    return std::stoul(text, nullptr, 0);
}

}  // namespace

extern "C" void stackwarp_loaded_mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    static const EntryPoint entry_point = load_entry_point();
    entry_point(nlhs, plhs, nrhs, prhs);
}

// The release that built the file and the API it needs, as the host asks for
// them before it calls mexFunction.
TEST(LoadedPlugin, ReportsTheReleaseAndTheApiItNeeds) {
    using VersionFunction = void (*)(unsigned int *, unsigned int *);
    void *symbol = exported("mexfilerequiredapiversion");
    ASSERT_NE(symbol, nullptr) << "no mexfilerequiredapiversion";
    unsigned int release = 0, api = 0;
    reinterpret_cast<VersionFunction>(symbol)(&release, &api);
    EXPECT_EQ(release, expected_number("STACKWARP_EXPECTED_RELEASE")) << std::hex << "0x" << release;
    EXPECT_EQ(api, expected_number("STACKWARP_EXPECTED_API_VERSION")) << std::hex << "0x" << api;
}
