// The data of an input, for a .mex plug-in: Octave's own mxGetPr, which makes
// an input stored in a form of its own (a range, a diagonal matrix) into a
// full array when its data is first asked for. When there is no memory for
// that, the call ends with the message of any failed allocation in Octave's
// MEX layer, naming the function, rather than with the interpreter's bare
// out-of-memory error, as the native host does.
//
// The link sends the plug-in's calls of mxGetPr here (--wrap=mxGetPr) and
// this file's calls of __real_mxGetPr to Octave's; where it does not, nothing
// refers to this file and it stays out of the plug-in.
#include <cstddef>
#include <new>

#include "mex_host.h"
#include "octave_error.h"
#include "octave_mex_bridge.h"

extern "C" {

double *__real_mxGetPr(const mxArray *array);

double *__wrap_mxGetPr(const mxArray *array) {
    try {
        return __real_mxGetPr(array);
    } catch (const std::bad_alloc &) {
        stackwarp::octave_host::raise_allocation_failure(stackwarp::octave_mex::function_name(),
                                                         mxGetNumberOfElements(array), sizeof(double));
    }
}

}  // extern "C"
