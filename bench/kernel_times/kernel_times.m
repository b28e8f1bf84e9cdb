% KERNEL_TIMES  The bench's timer of the kernels alone (not installed).
%
%   T = kernel_times(1, N, Input_images, X, Y) times the sampler N times on
%   the inputs of bilistack(Input_images, X, Y); T = kernel_times(2, N, F,
%   sigma) the displacement kernel on the M x N x 3 features F. The outputs
%   are the timer's own, written once before the timed runs; T holds the N
%   times in seconds.
