// The few operations of Octave's MEX API that the adapter builds on, in plain
// types. Octave's header and ours both name mxArray, mxClassID and
// mxComplexity, differently, so no file may include both: the bridge is the
// one file that includes Octave's, the adapter includes ours, and what passes
// between them is an untyped handle and Octave's 64-bit sizes.
#ifndef STACKWARP_HOST_OCTAVE_OCTAVE_MEX_BRIDGE_H
#define STACKWARP_HOST_OCTAVE_OCTAVE_MEX_BRIDGE_H

#include <cstdint>

namespace stackwarp::octave_mex {

std::int64_t dimension_count(const void *array);
// One size per dimension, owned by Octave, valid until the call returns.
const std::int64_t *dimensions(const void *array);
// New real double arrays, every element 0.0.
void *create_double_array(std::int64_t dimension_count, const std::int64_t *sizes);
// A new real double array whose elements are left as its memory held them.
void *create_uninit_double_array(std::int64_t dimension_count, const std::int64_t *sizes);
void *create_double_matrix(std::int64_t rows, std::int64_t cols);
// The name under which Octave called the plug-in.
const char *function_name();
// Whether this Octave copies each returned array into one of its own when
// the call returns, while the array still holds its memory (an Octave built
// without std::pmr); with std::pmr it takes the array's memory as it is.
bool copies_outputs_on_return();

}  // namespace stackwarp::octave_mex

#endif
