// times = kernel_times(Kind, Repetitions, ...): the bench's timer of the
// kernels alone, on the inputs of an Octave workload, so that the time of a
// plug-in's call can be set beside its kernel's for the same work.
//   kernel_times(1, n, Input_images, X, Y): the sampler, as bilistack calls it;
//   kernel_times(2, n, Features, sigma): the displacement kernel, with
//   Features' first two sizes as M and N.
// The outputs (and driftmap's scratch) are taken once and written once
// before the timed runs, so that the times hold no page faults and no
// creation of an array: what is left of a call's time beyond them is the
// host's share. Returns the n times in seconds. Inputs are not checked
// beyond what keeps the kernels inside them; this is no plug-in for users.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "compute_displacement_field.h"
#include "mex_host.h"
#include "sample_stack_bilinear.h"

namespace {

template <typename Run>
void time_runs(int repetitions, double *times, Run run) {
    run();  // writes every page of the outputs once
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

std::size_t dimension(const mxArray *array, int i) {
    return i < mxGetNumberOfDimensions_700(array) ? mxGetDimensions_730(array)[i] : 1;
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    (void)nlhs;
    if (nrhs < 2) mexErrMsgTxt("usage: kernel_times(Kind, Repetitions, ...)");
    const int kind = static_cast<int>(mxGetScalar(prhs[0]));
    const int repetitions = static_cast<int>(mxGetScalar(prhs[1]));
    if (repetitions < 1) mexErrMsgTxt("kernel_times: at least one repetition");
    plhs[0] = mxCreateDoubleMatrix_700(1, repetitions, mxREAL);
    double *times = mxGetPr(plhs[0]);

    if (kind == 1 && nrhs == 5) {
        const mxArray *images = prhs[2];
        const std::size_t points = mxGetNumberOfElements(prhs[3]);
        if (mxGetNumberOfElements(prhs[4]) != points) mexErrMsgTxt("kernel_times: X and Y differ in size");
        const std::size_t rows = dimension(images, 0);
        const std::size_t cols = dimension(images, 1);
        const std::size_t image_count = rows * cols == 0 ? 0 : mxGetNumberOfElements(images) / (rows * cols);
        auto *output = static_cast<double *>(mxCalloc(points * image_count > 0 ? points * image_count : 1, sizeof(double)));
        const double *image_data = mxGetPr(images);
        const double *x = mxGetPr(prhs[3]);
        const double *y = mxGetPr(prhs[4]);
        const double fill = mxGetNaN();
        time_runs(repetitions, times, [&] {
            sample_stack_bilinear(image_data, x, y, output, static_cast<std::int32_t>(points),
                                  static_cast<std::int32_t>(rows), static_cast<std::int32_t>(cols),
                                  static_cast<std::int32_t>(image_count), fill);
        });
        mxFree(output);
    } else if (kind == 2 && nrhs == 4) {
        const mxArray *features = prhs[2];
        const auto rows = static_cast<std::int32_t>(dimension(features, 0));
        const auto cols = static_cast<std::int32_t>(dimension(features, 1));
        if (mxGetNumberOfElements(features) < 3 * static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {
            mexErrMsgTxt("kernel_times: Features must be M x N x 3");
        }
        const double sigma = mxGetScalar(prhs[3]);
        const std::size_t pixels = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        auto *column_field = static_cast<double *>(mxCalloc(pixels > 0 ? pixels : 1, sizeof(double)));
        auto *row_field = static_cast<double *>(mxCalloc(pixels > 0 ? pixels : 1, sizeof(double)));
        const std::size_t scratch_doubles = displacement_scratch_doubles(rows, cols);
        auto *scratch = static_cast<double *>(mxCalloc(scratch_doubles > 0 ? scratch_doubles : 1, sizeof(double)));
        const double *feature_data = mxGetPr(features);
        time_runs(repetitions, times, [&] {
            compute_displacement_field(feature_data, rows, cols, sigma, column_field, row_field,
                                       scratch_doubles > 0 ? scratch : nullptr);
        });
        mxFree(scratch);
        mxFree(row_field);
        mxFree(column_field);
    } else {
        mexErrMsgTxt("usage: kernel_times(1, n, Input_images, X, Y) or kernel_times(2, n, Features, sigma)");
    }
}
