// The one host operation that the sampler asks for, for the benchmark
// binary, which runs the kernels outside any host.
#include <limits>

#include "mex_host.h"

double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }
