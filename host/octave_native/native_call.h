// What passes between the two halves of the native host: the host
// operations (native_host.cpp, which includes our mex_host.h) and the Octave
// side (native_octave.cpp, which includes Octave's headers). Octave's headers
// declare a class mxArray of their own, so no file can include both; this
// header includes neither.
#ifndef STACKWARP_HOST_OCTAVE_NATIVE_NATIVE_CALL_H
#define STACKWARP_HOST_OCTAVE_NATIVE_NATIVE_CALL_H

#include <cstddef>
#include <vector>

// One array of a call, as the host operations see it: what its inspections
// answer, read once when the array is handed to the plug-in or created for
// it. The array itself stays on the Octave side, which owns every record.
struct mxArray_tag {
    bool is_double = false;
    bool is_sparse = false;
    bool is_complex = false;
    bool is_numeric = false;
    bool is_logical = false;
    bool is_char = false;
    // Whether the array is full, real and double, and so has real_data.
    bool has_real_data = false;
    // The first of its elements. An input that Octave stores in a form of
    // its own (a range, a diagonal matrix, a scalar) is made into an array
    // only when the plug-in first asks for its data, and never otherwise.
    double *real_data = nullptr;
    bool real_data_made = false;
    std::size_t element_count = 0;
    // One size per dimension, at least two, as Octave reports them.
    std::vector<std::size_t> sizes;
    // The same sizes as 32-bit integers, made when first asked for.
    std::vector<int> sizes_700;
    // The Octave value of an input, for mxGetScalar; null for a new array.
    const void *input = nullptr;
    // The Octave array of a new array, returned as it is; null for an input.
    void *created = nullptr;
};

namespace stackwarp::octave_native {

// Defined beside the host operations: calls the plug-in's mexFunction.
void run_mex_function(int nlhs, mxArray_tag *plhs[], int nrhs, const mxArray_tag *prhs[]);

// The Octave side of the current call.
// Sizes are checked by the host operations before they come here.
mxArray_tag *create_real_double_array(int dimension_count, const int *sizes);
// The data of a full real double input, made once for the rest of the call.
double *input_data(const mxArray_tag *input);
double first_element_as_double(const mxArray_tag *input);
double host_nan();
// Zero-filled memory, reclaimed when the call ends, also in an error. Memory
// that cannot be had ends the call, as in Octave's MEX layer.
void *allocate(std::size_t count, std::size_t size);
void release(void *memory);
// With the identifier, when not null.
[[noreturn]] void raise_error(const char *message, const char *identifier = nullptr);

}  // namespace stackwarp::octave_native

#endif
