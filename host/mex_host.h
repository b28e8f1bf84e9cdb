/* The operations of the host's array and MEX libraries that the plug-ins call.
 *
 * These are our own declarations of the host's C interface. Whichever host
 * loads a plug-in supplies the definitions: MATLAB's libmx and libmex export
 * them under these names, the Octave adapter in host/octave maps them onto
 * Octave's MEX API, the native host in host/octave_native implements them on
 * Octave's own arrays for the .oct plug-ins (the two Octave hosts share
 * host/octave_shared), and the in-process test host in tests/test_host
 * implements them for the unit tests. Nothing else of a host is ever
 * included by a module.
 *
 * Operations ending in _700 take and give 32-bit signed sizes; those ending in
 * _730 give the host's full-width sizes.
 */
#ifndef STACKWARP_HOST_MEX_HOST_H
#define STACKWARP_HOST_MEX_HOST_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A host array. Modules never look inside; they only pass it back to the host. */
typedef struct mxArray_tag mxArray;

/* Class and complexity codes, as the host numbers them. The tags give these
   types names of their own, which no host's header uses, so that an adapter
   built beside a host's header defines no second type of the same name. */
typedef enum mxClassID_tag { mxDOUBLE_CLASS = 6 } mxClassID;
typedef enum mxComplexity_tag { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* The plug-in's one exported symbol. */
#if defined(_WIN32)
#define STACKWARP_MEX_EXPORT __declspec(dllexport)
#else
#define STACKWARP_MEX_EXPORT __attribute__((visibility("default")))
#endif

/* An operation that never returns to its caller. */
#if defined(__cplusplus)
#define STACKWARP_NORETURN [[noreturn]]
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define STACKWARP_NORETURN _Noreturn
#else
#define STACKWARP_NORETURN
#endif

STACKWARP_MEX_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* Raises the message as the error of the current call, and never returns:
 * the host unwinds the call (Octave and MATLAB by their own means, the test
 * host by a C++ exception), so no code after it runs and a caller need not
 * provide a way on. */
STACKWARP_NORETURN void mexErrMsgTxt(const char *message);

/* The same, with an identifier ("plugin:category") that a caller's
 * try/catch can tell refusals apart by. The message is a printf format, as
 * in the hosts' own; the plug-ins pass their fixed texts through "%s". */
#if defined(__GNUC__)
#define STACKWARP_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#else
#define STACKWARP_PRINTF_FORMAT(format_index, first_argument)
#endif
STACKWARP_NORETURN void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
    STACKWARP_PRINTF_FORMAT(2, 3);

bool mxIsDouble(const mxArray *array);
bool mxIsSparse(const mxArray *array);
bool mxIsComplex(const mxArray *array);
/* Of a numeric class (double, single or an integer), logical, character. */
bool mxIsNumeric(const mxArray *array);
bool mxIsLogical(const mxArray *array);
bool mxIsChar(const mxArray *array);

int mxGetNumberOfDimensions_700(const mxArray *array);
/* One size per dimension, host-owned, readable until the call returns. */
const int *mxGetDimensions_700(const mxArray *array);
const size_t *mxGetDimensions_730(const mxArray *array);
size_t mxGetNumberOfElements(const mxArray *array);
size_t mxGetM(const mxArray *array);
/* Product of all sizes after the first. */
size_t mxGetN(const mxArray *array);

/* New arrays, every element 0.0. */
mxArray *mxCreateNumericArray_700(int ndim, const int *dims, mxClassID classid, mxComplexity flag);
mxArray *mxCreateDoubleMatrix_700(int m, int n, mxComplexity flag);

double *mxGetPr(const mxArray *array);
double mxGetScalar(const mxArray *array);
double mxGetNaN(void);

/* Zero-filled memory that the host also reclaims if the call ends in an error. */
void *mxCalloc(size_t count, size_t size);
void mxFree(void *memory);

#ifdef __cplusplus
}
#endif

#endif
