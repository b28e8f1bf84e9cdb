// An in-process stand-in for the host, for unit tests and fuzz targets.
//
// It implements every operation of host/mex_host.h over arrays of any class,
// complexity, sparsity and dimension count that a test builds, and raises
// mexErrMsgTxt and mexErrMsgIdAndTxt as a C++ exception carrying the exact
// text and the identifier. Where Octave's
// behaviour matters to a plug-in (its scalar read), it behaves as Octave
// does. It counts what a call creates and allocates and what it leaves
// allocated, so that tests can hold a call to what it promises: a refused
// call creates and allocates nothing, an accepted one frees what it took.
#ifndef STACKWARP_TESTS_TEST_HOST_H
#define STACKWARP_TESTS_TEST_HOST_H

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mex_host.h"

namespace test_host {

// Class codes as the host numbers them.
enum class ClassId { Cell = 1, Struct = 2, Logical = 3, Char = 4, Double = 6, Single = 7, Int8 = 8, Uint8 = 9,
                     Int16 = 10, Uint16 = 11, Int32 = 12, Uint32 = 13, Int64 = 14, Uint64 = 15, Function = 16 };

// Of a numeric class, as mxIsNumeric answers: double, single or an integer.
inline bool is_numeric_class(ClassId id) {
    return id == ClassId::Double || id == ClassId::Single || (id >= ClassId::Int8 && id <= ClassId::Uint64);
}

// What ends a call in an error: mexErrMsgTxt or mexErrMsgIdAndTxt, with the
// message exactly as the plug-in passed it (formatted, for the latter) and
// its identifier, or a host operation that refuses its argument (as Octave's
// mxGetScalar refuses an empty array), with the host's own message.
struct HostError : std::runtime_error {
    HostError(const std::string &message, bool raised_by_plugin, std::string identifier = "")
        : std::runtime_error(message), raised_by_plugin(raised_by_plugin), identifier(std::move(identifier)) {}
    bool raised_by_plugin;
    std::string identifier;  // empty for mexErrMsgTxt and the host's own refusals
};

// Arrays live until reset(). Sizes are the host's full-width sizes; trailing
// singleton sizes are dropped down to two, as MATLAB and Octave do.
mxArray *make_array(ClassId class_id, std::vector<std::size_t> dims, bool complex = false,
                    bool sparse = false);
mxArray *make_double(std::vector<std::size_t> dims, std::vector<double> values);
mxArray *make_scalar(double value);
// An array whose sizes are reported but which has no data buffer, for sizes
// too large to hold; mxGetPr gives nullptr.
mxArray *make_unbacked(ClassId class_id, std::vector<std::size_t> dims, bool complex = false,
                       bool sparse = false);

const std::vector<std::size_t> &dims_of(const mxArray *array);
std::vector<double> &data_of(mxArray *array);
std::vector<double> &imag_of(mxArray *array);  // empty unless complex
ClassId class_of(const mxArray *array);
bool is_complex(const mxArray *array);
// Whether the plug-in has asked for the array's data (mxGetPr) since it was
// made: an input whose data a call never needs must not be read, as a host
// may have to make that data first (Octave's ranges).
bool data_fetched(const mxArray *array);

// The result of one call of a plug-in's mexFunction.
struct CallResult {
    std::vector<mxArray *> slots;        // max(nlhs, 1) output slots, nullptr where unset
    std::optional<std::string> error;    // the message raised, if any
    std::string error_identifier;        // its identifier, empty if it had none
    bool error_from_host = false;        // raised by a host operation, not by mexErrMsgTxt
};
using MexFunction = void (*)(int, mxArray *[], int, const mxArray *[]);
CallResult call(MexFunction function, int nlhs, std::vector<const mxArray *> inputs);

// Bookkeeping.
void reset();                                      // frees every array and clears the counters
std::size_t allocations_made();                    // mxCalloc calls since reset()
std::size_t live_allocations();                    // mxCalloc blocks not yet freed
std::size_t arrays_created();                      // by mxCreate* since reset()
std::vector<mxArray *> created_arrays();           // the same arrays, in the order they were made
// New arrays are zero-filled, as the host promises; a test may ask for
// another fill to see which elements a plug-in writes (the marker of
// unwritten.h, which every suite uses for that).
void set_creation_fill(double value);
// The value mxGetNaN gives; by default a quiet NaN.
void set_nan_value(double value);
// While on, mxGetPr of an array that the plug-in did not create gives a
// read-only copy of its data that ends right where an inaccessible page
// begins, so that a read past the end of an input, or any write into one,
// faults at once. The copy is taken at the first mxGetPr of the array and
// lives until reset(); later changes through data_of() do not reach it.
// Off by default, and reset() turns it off.
void set_guarded_inputs(bool on);
// While on, mxCalloc gives a null pointer, as a host out of memory may. Off
// by default, and reset() turns it off.
void set_failing_calloc(bool on);

}  // namespace test_host

#endif
