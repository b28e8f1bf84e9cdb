// The Octave side of a native call: the call's records of its arrays, the
// NDArrays behind them, the memory taken with mxCalloc and the raising of
// errors. Everything a call holds lives in one Call object on the stack of
// call_plugin, so it is released when the call ends, also when an error
// unwinds it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <octave/oct.h>

#include "native_call.h"
#include "native_entry.h"
#include "octave_error.h"

namespace stackwarp::octave_native {
namespace {

// Octave's sizes are read into the records' size_t vectors; they are
// non-negative and must fit.
static_assert(std::is_signed<octave_idx_type>::value && sizeof(octave_idx_type) <= sizeof(std::size_t),
              "Octave's index type must fit size_t");

struct Call {
    const char *function_name;
    // Deques keep every element where it is as more are added, so records
    // and data pointers handed to the plug-in stay valid.
    std::deque<mxArray_tag> records;
    // The double data that records point to: inputs (shared with the
    // caller's values, never written) and the arrays created for the call.
    std::deque<NDArray> arrays;
    std::vector<void *> memory;

    explicit Call(const char *name) : function_name(name) {}
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    ~Call() {
        for (void *block : memory) std::free(block);
    }
};

// The call in progress. Octave calls a native function on its one
// interpreter thread, and a plug-in calls nothing that could start another.
Call *current_call = nullptr;

class CurrentCall {
  public:
    explicit CurrentCall(Call &call) : previous_(current_call) { current_call = &call; }
    ~CurrentCall() { current_call = previous_; }
    CurrentCall(const CurrentCall &) = delete;
    CurrentCall &operator=(const CurrentCall &) = delete;

  private:
    Call *previous_;
};

Call &call_in_progress() {
    if (current_call == nullptr) error("stackwarp: a host operation was called outside of a plug-in call");
    return *current_call;
}

std::vector<std::size_t> sizes_of(const dim_vector &dims) {
    std::vector<std::size_t> sizes(static_cast<std::size_t>(dims.ndims()));
    for (int i = 0; i < dims.ndims(); ++i) sizes[static_cast<std::size_t>(i)] = static_cast<std::size_t>(dims(i));
    return sizes;
}

// The allocator of Octave's double arrays: an array made from memory taken
// with it frees that memory as its own.
template <typename T, typename Allocator>
Allocator allocator_of(const Array<T, Allocator> &);
using DoubleAllocator = decltype(allocator_of(std::declval<const Array<double> &>()));

// A fresh array of a few megabytes faults its pages in one by one as it is
// first written, which costs more than filling it; huge pages, where the
// system offers them on request, take a 512th of the faults.
void advise_huge_pages(double *data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    if (bytes < kHugePage) return;
    constexpr std::uintptr_t kPage = 4096;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    // Advice only: where it is not taken, the array is as good, only slower
    // to fault in.
    if (end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// A new real double array, every element 0.0, written once.
NDArray zero_filled_array(const dim_vector &dims) {
    const octave_idx_type count = dims.safe_numel();
    DoubleAllocator allocator;
    using Traits = std::allocator_traits<DoubleAllocator>;
    double *data = Traits::allocate(allocator, static_cast<std::size_t>(count));
    // Until the array owns the memory, an exception frees it here.
    auto deallocate = [&allocator, count](double *memory) {
        Traits::deallocate(allocator, memory, static_cast<std::size_t>(count));
    };
    std::unique_ptr<double, decltype(deallocate)> pending(data, deallocate);
    advise_huge_pages(data, static_cast<std::size_t>(count) * sizeof(double));
    std::memset(data, 0, static_cast<std::size_t>(count) * sizeof(double));
    Array<double> array(data, dims, allocator);
    pending.release();
    return NDArray(array);
}

// Memory that cannot be had ends the call as in Octave's MEX layer.
[[noreturn]] void raise_out_of_memory(std::size_t count, std::size_t size) {
    octave_host::raise_allocation_failure(call_in_progress().function_name, count, size);
}

// Keeps an array made for the call (an output, or an input's expanded data)
// for the rest of it; memory that cannot be had ends the call.
template <typename Make>
NDArray &keep_array(Call &call, std::size_t count, Make make) {
    try {
        return call.arrays.emplace_back(make());
    } catch (const std::bad_alloc &) {
        raise_out_of_memory(count, sizeof(double));
    }
}

// Only what Octave knows without expanding the value: its class, sparsity,
// complexity and sizes. The data of a full real double input is made when
// the plug-in asks for it (input_data).
const mxArray_tag *adopt_input(Call &call, const octave_value &value) {
    mxArray_tag &record = call.records.emplace_back();
    record.input = &value;
    record.is_double = value.is_double_type();
    record.is_sparse = value.issparse();
    record.is_complex = value.iscomplex();
    record.is_numeric = value.isnumeric();
    record.is_logical = value.islogical();
    record.is_char = value.is_string();
    record.has_real_data = record.is_double && !record.is_sparse && !record.is_complex;
    const dim_vector dims = value.dims();
    record.sizes = sizes_of(dims);
    record.element_count = static_cast<std::size_t>(dims.numel());
    return &record;
}

}  // namespace

octave_value_list call_plugin(const char *function_name, const octave_value_list &args, int nargout) {
    Call call(function_name);
    CurrentCall in_progress(call);

    const int nrhs = args.length();
    std::vector<const mxArray_tag *> prhs(static_cast<std::size_t>(nrhs));
    for (int i = 0; i < nrhs; ++i) prhs[static_cast<std::size_t>(i)] = adopt_input(call, args(i));
    // The first output slot exists even when no output is asked for.
    std::vector<mxArray_tag *> plhs(static_cast<std::size_t>(std::max(nargout, 1)), nullptr);

    run_mex_function(nargout, plhs.data(), nrhs, prhs.data());

    octave_value_list outputs;
    for (std::size_t i = 0; i < plhs.size() && plhs[i] != nullptr; ++i) {
        const mxArray_tag *record = plhs[i];
        if (record->input != nullptr) {
            outputs(static_cast<octave_idx_type>(i)) = *static_cast<const octave_value *>(record->input);
            continue;
        }
        // The value takes a reference to the array's data: no copy. The
        // call's own reference goes when the call ends.
        outputs(static_cast<octave_idx_type>(i)) = octave_value(*static_cast<const NDArray *>(record->created));
    }
    return outputs;
}

mxArray_tag *create_real_double_array(int dimension_count, const int *sizes) {
    Call &call = call_in_progress();
    // Octave's arrays have at least two dimensions; missing ones are 1.
    dim_vector dims = dim_vector::alloc(std::max(dimension_count, 2));
    for (int i = 0; i < dims.ndims(); ++i) dims(i) = 1;
    for (int i = 0; i < dimension_count; ++i) dims(i) = sizes[i];
    NDArray &array =
        keep_array(call, static_cast<std::size_t>(dims.numel()), [&dims] { return zero_filled_array(dims); });
    mxArray_tag &record = call.records.emplace_back();
    record.is_double = true;
    record.is_numeric = true;
    record.has_real_data = true;
    record.real_data_made = true;
    record.sizes = sizes_of(dims);
    record.element_count = static_cast<std::size_t>(array.numel());
    record.real_data = array.fortran_vec();
    record.created = &array;
    return &record;
}

double *input_data(const mxArray_tag *input) {
    Call &call = call_in_progress();
    // A full matrix shares its data with the caller's value; any other form
    // is made into an array once, for the rest of the call. The record
    // belongs to the call; the pointer is a cache of what it already holds.
    const octave_value &value = *static_cast<const octave_value *>(input->input);
    const NDArray &data = keep_array(call, input->element_count, [&value] { return value.array_value(); });
    mxArray_tag *record = const_cast<mxArray_tag *>(input);
    record->real_data = const_cast<double *>(data.data());
    record->real_data_made = true;
    return record->real_data;
}

double first_element_as_double(const mxArray_tag *record) {
    if (record->input == nullptr) {
        if (record->element_count == 0) raise_error("An empty array has no first element.");
        return record->real_data[0];
    }
    // As Octave's MEX layer reads it, with its warnings and errors: a sparse
    // array gives its first stored element (the real part of a complex one),
    // 0 when it stores none; any other value its scalar conversion, which
    // reads one element without expanding a range and refuses values without
    // one (cells, structs, empty arrays). A refusal gets the function's name.
    const octave_value &value = *static_cast<const octave_value *>(record->input);
    try {
        if (value.issparse()) {
            if (value.iscomplex()) {
                const SparseComplexMatrix sparse = value.sparse_complex_matrix_value();
                return sparse.nnz() > 0 ? sparse.data(0).real() : 0.0;
            }
            const SparseMatrix sparse = value.sparse_matrix_value(true);
            return sparse.nnz() > 0 ? sparse.data(0) : 0.0;
        }
        return value.scalar_value(true);
    } catch (const octave::execution_exception &refusal) {
        raise_error(refusal.message().c_str());
    }
}

double host_nan() { return octave::numeric_limits<double>::NaN(); }

void *allocate(std::size_t count, std::size_t size) {
    Call &call = call_in_progress();
    // Room in the list first, so that a block, once taken, is always on it.
    // Memory that cannot be had ends the call with the message of Octave's
    // MEX layer; a plug-in that tests for a null pointer is safe either way.
    try {
        call.memory.reserve(call.memory.size() + 1);
    } catch (const std::bad_alloc &) {
        raise_out_of_memory(count, size);
    }
    // A request for nothing still gives a pointer of its own, as the
    // plug-ins may free it.
    void *block = std::calloc(count > 0 ? count : 1, size > 0 ? size : 1);
    if (block == nullptr) raise_out_of_memory(count, size);
    call.memory.push_back(block);
    return block;
}

void release(void *memory) {
    if (memory == nullptr) return;
    Call &call = call_in_progress();
    const auto found = std::find(call.memory.rbegin(), call.memory.rend(), memory);
    // Memory that the call did not take is not the host's to free.
    if (found == call.memory.rend()) return;
    std::free(memory);
    call.memory.erase(std::next(found).base());
}

void raise_error(const char *message, const char *identifier) {
    const char *name = current_call != nullptr ? current_call->function_name : "";
    octave_host::raise_octave_error(name, message, identifier);
}

}  // namespace stackwarp::octave_native
