#include "test_host.h"

#include "formatted_message.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace test_host {
namespace {

// A read-only copy of an input's data whose last element is followed by a
// page that may not be touched at all.
class GuardedCopy {
  public:
    explicit GuardedCopy(const std::vector<double> &data) {
        const std::size_t page = page_size();
        const std::size_t bytes = data.size() * sizeof(double);
        const std::size_t data_pages = (bytes + page - 1) / page;
        length_ = (data_pages + 1) * page;
        base_ = static_cast<char *>(map_pages(length_));
        char *guard = base_ + data_pages * page;
        data_ = reinterpret_cast<double *>(guard - bytes);
        std::copy(data.begin(), data.end(), data_);
        protect_pages(base_, data_pages * page, guard, page);
    }
    ~GuardedCopy() { unmap_pages(base_, length_); }
    GuardedCopy(const GuardedCopy &) = delete;
    GuardedCopy &operator=(const GuardedCopy &) = delete;
    double *data() const { return data_; }

  private:
#if defined(_WIN32)
    static std::size_t page_size() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
    }
    static void *map_pages(std::size_t length) {
        void *base = VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (base == nullptr) throw std::bad_alloc();
        return base;
    }
    static void protect_pages(char *data, std::size_t data_length, char *guard, std::size_t guard_length) {
        DWORD previous;
        VirtualProtect(data, data_length, PAGE_READONLY, &previous);
        VirtualProtect(guard, guard_length, PAGE_NOACCESS, &previous);
    }
    static void unmap_pages(char *base, std::size_t) { VirtualFree(base, 0, MEM_RELEASE); }
#else
    static std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
    static void *map_pages(std::size_t length) {
        void *base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::bad_alloc();
        return base;
    }
    static void protect_pages(char *data, std::size_t data_length, char *guard, std::size_t guard_length) {
        mprotect(data, data_length, PROT_READ);
        mprotect(guard, guard_length, PROT_NONE);
    }
    static void unmap_pages(char *base, std::size_t length) { munmap(base, length); }
#endif

    char *base_ = nullptr;
    std::size_t length_ = 0;
    double *data_ = nullptr;
};

}  // namespace
}  // namespace test_host

struct mxArray_tag {
    test_host::ClassId class_id;
    bool complex;
    bool sparse;
    bool backed;
    std::vector<std::size_t> dims;
    std::vector<int> dims_700;
    std::vector<double> real;
    std::vector<double> imag;
    bool created = false;  // by the plug-in, through mxCreate*
    bool data_fetched = false;  // mxGetPr was asked for it
    std::unique_ptr<test_host::GuardedCopy> guarded;
};

namespace test_host {
namespace {

struct HostState {
    std::vector<std::unique_ptr<mxArray_tag>> arrays;
    std::set<void *> allocations;
    std::size_t created = 0;
    std::size_t allocated = 0;
    double creation_fill = 0.0;
    double nan_value = std::numeric_limits<double>::quiet_NaN();
    bool guarded_inputs = false;
    bool failing_calloc = false;
};

HostState &state() {
    static HostState host;
    return host;
}

std::size_t element_count(const std::vector<std::size_t> &dims) {
    std::size_t n = 1;
    for (std::size_t d : dims) n *= d;
    return n;
}

mxArray *adopt(ClassId class_id, std::vector<std::size_t> dims, bool complex, bool sparse, bool backed) {
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
    while (dims.size() < 2) dims.push_back(1);
    auto array = std::make_unique<mxArray_tag>();
    array->class_id = class_id;
    array->complex = complex;
    array->sparse = sparse;
    array->backed = backed;
    array->dims = std::move(dims);
    if (backed) {
        const std::size_t n = element_count(array->dims);
        array->real.assign(n, 0.0);
        if (complex) array->imag.assign(n, 0.0);
    }
    state().arrays.push_back(std::move(array));
    return state().arrays.back().get();
}

// A host operation refusing what it was given; the call ends in an error.
[[noreturn]] void fail(const std::string &message) { throw HostError(message, false); }

int to_int32_or_fail(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        fail("test host: a size does not fit the 32-bit interface");
    }
    return static_cast<int>(size);
}

}  // namespace

mxArray *make_array(ClassId class_id, std::vector<std::size_t> dims, bool complex, bool sparse) {
    return adopt(class_id, std::move(dims), complex, sparse, true);
}

mxArray *make_double(std::vector<std::size_t> dims, std::vector<double> values) {
    mxArray *array = adopt(ClassId::Double, std::move(dims), false, false, true);
    if (values.size() != array->real.size()) fail("test host: make_double given the wrong number of values");
    array->real = std::move(values);
    return array;
}

mxArray *make_scalar(double value) { return make_double({1, 1}, {value}); }

mxArray *make_unbacked(ClassId class_id, std::vector<std::size_t> dims, bool complex, bool sparse) {
    return adopt(class_id, std::move(dims), complex, sparse, false);
}

const std::vector<std::size_t> &dims_of(const mxArray *array) { return array->dims; }
std::vector<double> &data_of(mxArray *array) { return array->real; }
std::vector<double> &imag_of(mxArray *array) { return array->imag; }
ClassId class_of(const mxArray *array) { return array->class_id; }
bool is_complex(const mxArray *array) { return array->complex; }
bool data_fetched(const mxArray *array) { return array->data_fetched; }

CallResult call(MexFunction function, int nlhs, std::vector<const mxArray *> inputs) {
    CallResult result;
    result.slots.assign(static_cast<std::size_t>(std::max(nlhs, 1)), nullptr);
    try {
        function(nlhs, result.slots.data(), static_cast<int>(inputs.size()), inputs.data());
    } catch (const HostError &error) {
        result.error = error.what();
        result.error_identifier = error.identifier;
        result.error_from_host = !error.raised_by_plugin;
        // The host reclaims what the call allocated, as Octave and MATLAB do
        // for memory from mxCalloc when a call ends in an error.
        for (void *block : state().allocations) std::free(block);
        state().allocations.clear();
    }
    return result;
}

void reset() {
    HostState &host = state();
    for (void *block : host.allocations) std::free(block);
    host.allocations.clear();
    host.arrays.clear();
    host.created = 0;
    host.allocated = 0;
    host.creation_fill = 0.0;
    host.nan_value = std::numeric_limits<double>::quiet_NaN();
    host.guarded_inputs = false;
    host.failing_calloc = false;
}

std::size_t allocations_made() { return state().allocated; }
std::size_t live_allocations() { return state().allocations.size(); }
std::size_t arrays_created() { return state().created; }
std::vector<mxArray *> created_arrays() {
    std::vector<mxArray *> made;
    for (const auto &array : state().arrays) {
        if (array->created) made.push_back(array.get());
    }
    return made;
}
void set_creation_fill(double value) { state().creation_fill = value; }
void set_nan_value(double value) { state().nan_value = value; }
void set_guarded_inputs(bool on) { state().guarded_inputs = on; }
void set_failing_calloc(bool on) { state().failing_calloc = on; }

}  // namespace test_host

extern "C" {

void mexErrMsgTxt(const char *message) {
    throw test_host::HostError(message, true);
}

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string message = stackwarp::host::formatted_message(format, arguments);
    va_end(arguments);
    throw test_host::HostError(message, true, identifier);
}

bool mxIsDouble(const mxArray *array) {
    return array->class_id == test_host::ClassId::Double;
}

bool mxIsSparse(const mxArray *array) {
    return array->sparse;
}

bool mxIsComplex(const mxArray *array) {
    return array->complex;
}

bool mxIsNumeric(const mxArray *array) {
    return test_host::is_numeric_class(array->class_id);
}

bool mxIsLogical(const mxArray *array) {
    return array->class_id == test_host::ClassId::Logical;
}

bool mxIsChar(const mxArray *array) {
    return array->class_id == test_host::ClassId::Char;
}

int mxGetNumberOfDimensions_700(const mxArray *array) {
    return static_cast<int>(array->dims.size());
}

const int *mxGetDimensions_700(const mxArray *array) {
    auto *mutable_array = const_cast<mxArray *>(array);
    mutable_array->dims_700.clear();
    for (std::size_t d : array->dims) mutable_array->dims_700.push_back(test_host::to_int32_or_fail(d));
    return mutable_array->dims_700.data();
}

const size_t *mxGetDimensions_730(const mxArray *array) {
    return array->dims.data();
}

size_t mxGetNumberOfElements(const mxArray *array) {
    return test_host::element_count(array->dims);
}

size_t mxGetM(const mxArray *array) {
    return array->dims[0];
}

size_t mxGetN(const mxArray *array) {
    std::size_t n = 1;
    for (std::size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
    return n;
}

mxArray *mxCreateNumericArray_700(int ndim, const int *dims, mxClassID classid, mxComplexity flag) {
    if (ndim < 0) test_host::fail("test host: negative dimension count");
    std::vector<std::size_t> sizes;
    for (int i = 0; i < ndim; ++i) sizes.push_back(dims[i] < 0 ? 0 : static_cast<std::size_t>(dims[i]));
    mxArray *array = test_host::adopt(static_cast<test_host::ClassId>(classid), std::move(sizes),
                                      flag == mxCOMPLEX, false, true);
    std::fill(array->real.begin(), array->real.end(), test_host::state().creation_fill);
    array->created = true;
    ++test_host::state().created;
    return array;
}

mxArray *mxCreateDoubleMatrix_700(int m, int n, mxComplexity flag) {
    mxArray *array = test_host::adopt(test_host::ClassId::Double,
                                      {m < 0 ? 0u : static_cast<std::size_t>(m), n < 0 ? 0u : static_cast<std::size_t>(n)},
                                      flag == mxCOMPLEX, false, true);
    std::fill(array->real.begin(), array->real.end(), test_host::state().creation_fill);
    array->created = true;
    ++test_host::state().created;
    return array;
}

double *mxGetPr(const mxArray *array) {
    auto *mutable_array = const_cast<mxArray *>(array);
    mutable_array->data_fetched = true;
    if (!array->backed) return nullptr;
    if (test_host::state().guarded_inputs && !array->created && !array->real.empty()) {
        if (!mutable_array->guarded) mutable_array->guarded = std::make_unique<test_host::GuardedCopy>(array->real);
        return mutable_array->guarded->data();
    }
    return mutable_array->real.data();
}

// As Octave 7's mxGetScalar: a cell, a struct or a function handle has no
// value, nor has an empty full array; a sparse array gives its first nonzero
// element (real part), 0 when it has none; anything else its first element's
// real part, whatever its class.
double mxGetScalar(const mxArray *array) {
    using test_host::ClassId;
    if (array->class_id == ClassId::Cell || array->class_id == ClassId::Struct ||
        array->class_id == ClassId::Function) {
        test_host::fail("test host: mxGetScalar of a cell, struct or function handle");
    }
    if (!array->backed) test_host::fail("test host: mxGetScalar of an array that holds no data");
    if (array->sparse) {
        for (std::size_t i = 0; i < array->real.size(); ++i) {
            if (array->real[i] != 0.0 || (array->complex && array->imag[i] != 0.0)) return array->real[i];
        }
        return 0.0;
    }
    if (array->real.empty()) test_host::fail("test host: mxGetScalar of an empty array");
    return array->real[0];
}

double mxGetNaN(void) {
    return test_host::state().nan_value;
}

void *mxCalloc(size_t count, size_t size) {
    if (test_host::state().failing_calloc) return nullptr;
    void *block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    if (block == nullptr) test_host::fail("test host: out of memory");
    test_host::state().allocations.insert(block);
    ++test_host::state().allocated;
    return block;
}

void mxFree(void *memory) {
    if (memory == nullptr) return;
    if (test_host::state().allocations.erase(memory) == 0) test_host::fail("test host: mxFree of a block it did not allocate");
    std::free(memory);
}

}  // extern "C"
