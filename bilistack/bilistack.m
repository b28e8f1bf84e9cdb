% BILISTACK  Bilinear resampling of every image of a stack at the same points.
%
%   Output_images = bilistack(Input_images, X, Y)
%
%   Input_images  Rows x Cols x K real double array: K images of Rows x Cols
%                 pixels (a Rows x Cols matrix is one image). Sizes beyond the
%                 third are further images: a Rows x Cols x K1 x K2 array is
%                 K1*K2 images.
%   X, Y          real double arrays of point coordinates, paired by linear
%                 index: point p is (X(p), Y(p)). X is the column position,
%                 Y the row position, both 1-based: X = c, Y = r falls exactly
%                 on pixel (r, c). X and Y must have the same number of
%                 dimensions and of elements; their shapes may differ.
%
%   Output_images has the rows and columns of X (all sizes of X after the
%   first count as columns), followed by the sizes of Input_images from the
%   third on. Output_images(:, :, k) is image k sampled at every point.
%
%   A point is inside when 1 <= X <= Cols and 1 <= Y <= Rows; there is no
%   half-pixel border. Outside points, and points with a NaN or infinite
%   coordinate, give NaN in every image. Inside, the value is
%
%     ((wBL*I(r+1,c) + wTL*I(r,c)) + wTR*I(r,c+1)) + wBR*I(r+1,c+1)
%
%   with r = floor(Y), c = floor(X), fx = X - c, fy = Y - r, q = fx*fy and
%   wTL = ((1 + q) - fy) - fx, wBL = fy - q, wTR = fx - q, wBR = q, evaluated
%   in exactly this order in IEEE double precision. On the last column
%   (X == Cols) the cell moves one column left with fx = 1, on the last row
%   likewise. The same four weights serve every image of the stack, and all
%   four products are always formed, so a NaN or Inf pixel of the cell gives
%   NaN even where its weight is zero. On an image of one row or one column,
%   the value is the linear interpolation along it.
%
%   A NaN value inside is the first NaN pixel of the sum, in its order
%   I(r+1,c), I(r,c), I(r,c+1), I(r+1,c+1) (on an image of one row or one
%   column, of the pixels inside), with its sign and payload, quiet: an NA
%   pixel gives NA wherever it enters a cell before any other NaN pixel,
%   whatever its weight, and a signalling NaN comes out quiet. Where no pixel
%   of the cell is NaN (an Inf under a zero weight, Inf and -Inf together),
%   the value is the NaN of a point outside. So the bits are the same on
%   every machine and in every call.
%
%   Errors, each with its identifier, which a try/catch block reads as
%   err.identifier (in Octave, "bilistack: " goes before a message without it):
%     bilistack:tooManyOutputs   more than one output
%                                Wrong number of output parameters, usage:  ...
%     bilistack:wrongInputCount  not three inputs
%                                Wrong number of input parameters, usage:  ...
%     bilistack:notDouble        an input not double
%                                bilistack: Input arguments must be double.
%     bilistack:sizeMismatch     X, Y of other dimension or element counts
%                                Inputs X, Y must have the same size
%     bilistack:sparseInput      a sparse input
%                                bilistack: Input arguments must be full (not sparse).
%     bilistack:complexInput     a complex input
%                                bilistack: Input arguments must be real.
%     bilistack:tooLarge         a size over 2^31 - 1
%                                bilistack: Inputs are too large (...).
%     bilistack:outOfMemory      no memory for the output's size vector
%                                bilistack: Out of memory for the output's size vector.
%
%   Example: sample a stack of two images a quarter pixel to the right
%     I = cat(3, magic(4), 10 * magic(4));
%     [X, Y] = meshgrid(1:4, 1:4);
%     J = bilistack(I, X + 0.25, Y);   % 4 x 4 x 2, NaN in the last column
%     J(1, :, 1)                       % 12.5  2.25  5.5  NaN
%     J(1, :, 2)                       % 125   22.5  55   NaN
%
%   See also interp2, driftmap.

%!shared I, X, Y
%! I = reshape (1:12, 3, 4) .^ 2;
%! [X, Y] = meshgrid (1:0.5:4, 1:0.25:3);

%!test
%! ## Values agree with interp2's bilinear interpolation where both are defined.
%! J = bilistack (I, X, Y);
%! assert (size (J), size (X));
%! assert (J, interp2 (I, X, Y, "linear"), 1e-12);

%!test
%! ## Exact on the pixel grid, the last row and column included.
%! [C, R] = meshgrid (1:4, 1:3);
%! assert (bilistack (I, C, R), I);

%!test
%! ## A stack is sampled image by image with one set of points.
%! S = cat (3, I, -I, I / 7, cos (I), sqrt (I));
%! J = bilistack (S, X, Y);
%! assert (size (J), [size(X), 5]);
%! for k = 1:5
%!   assert (J(:, :, k), bilistack (S(:, :, k), X, Y));
%!   assert (J(:, :, k), interp2 (S(:, :, k), X, Y, "linear"), 1e-12);
%! endfor

%!test
%! ## Sizes after the third are further images.
%! S = reshape (1:(3*4*2*3), 3, 4, 2, 3);
%! J = bilistack (S, [1.5 2; 3 4], [1 2.5; 3 1]);
%! assert (size (J), [2 2 2 3]);
%! for k = 1:6
%!   assert (J(:, :, k), interp2 (S(:, :, k), [1.5 2; 3 4], [1 2.5; 3 1], "linear"), 1e-12);
%! endfor

%!test
%! ## Outside, NaN or infinite coordinates give NaN in every image.
%! x = [0.999 1 4 4+1e-9 NaN Inf -Inf 2 2 2 1e12 -1e12];
%! y = [2 1 3 2 2 2 2 0.5 3+1e-9 NaN 2 2];
%! J = bilistack (cat (3, I, I), x, y);
%! expected_nan = logical ([1 0 0 1 1 1 1 1 1 1 1 1]);
%! assert (isnan (J(:, :, 1)), expected_nan);
%! assert (isnan (J(:, :, 2)), expected_nan);
%! assert (J(1, 2, 1), 1);
%! assert (J(1, 3, 1), 144);

%!test
%! ## A NaN or Inf pixel reaches every point of its cell, even at zero weight.
%! K = I;
%! K(1, 3) = Inf;
%! J = bilistack (K, [2 2.5 4 1], [1 1 1 1]);
%! assert (isnan (J), [true false true false]);
%! assert (J(2), Inf);
%! assert (J(4), 1);

%!test
%! ## A NaN value is the first NaN pixel of the sum (bottom-left, top-left,
%! ## top-right, bottom-right), quiet, with its sign and payload; NaN, as
%! ## outside, where no pixel of the cell is NaN. Worked by hand, and the same
%! ## bits in every call, wherever the heap puts the arrays.
%! nan = "7ff8000000000000";  na = "7ff840f440000000";  minus_nan = "fff8000000000000";
%! quieted = "7ff8000000000bad";  payload = "fff80000000dead1";
%! ## -NaN Inf 1; NA -0 sNaN; 1e300 -NaN' 2^-1074
%! A = [-NaN Inf 1; NA -0 hex2num("7ff0000000000bad"); 1e300 hex2num(payload) 5e-324];
%! B = [-0.5 NA Inf NaN 1e300 -0; 3 -0 -1e300 1e12 2.2250738585072014e-308 1]';
%! y5 = 5.0037091175402333;
%! calls = {A, [1 1.5 2 2 2.75 3 1 1 3 0.5], [1 1.25 2 1 1.5 2 3 2.5 3 1], ...
%!          {na, na, payload, quieted, quieted, payload, na, na, payload, nan};
%!          [1 Inf -Inf; 2 3 1e300; 4 5 6], [1 1.5 2.5 3 3], [1 1 1 1 3], ...
%!          {nan, "7ff0000000000000", nan, nan, num2hex(6)};
%!          B, ones(1, 9), [0 3.7046420070664858 y5 1 4.1823323170924782 2 2 -Inf -2147483648], ...
%!          {nan, nan, num2hex((1 - (y5 - 5)) * 1e300), na, nan, na, na, nan, nan};
%!          [-NaN 1 Inf NA], [1 2 2.5 3 4], ones(1, 5), {minus_nan, nan, "7ff0000000000000", na, na};
%!          [1; hex2num("fff4000000000001"); -0; -Inf], ones(1, 5), [1 2.5 3 3.5 4], ...
%!          {"fffc000000000001", "fffc000000000001", nan, "fff0000000000000", "fff0000000000000"};
%!          [-0 -1; -1e300 -5e-324], [1 2 1.5], [1 2 1], {"8000000000000000", "8000000000000001", num2hex(-0.5)}};
%! junk = cell (1, 16);
%! for repeat = 1:40
%!   for k = 1:rows (calls)
%!     junk{randi (16)} = zeros (1, randi (40));
%!     [image, x, y, expected] = calls{k, :};
%!     assert (cellstr (num2hex (bilistack (image, x, y))), expected(:));
%!     assert (cellstr (num2hex (bilistack (cat (3, image, image), x, y)(:, :, 2))), expected(:));
%!   endfor
%! endfor

%!test
%! ## X and Y pair by linear index; the output takes X's shape.
%! x = [1 2 3; 1.5 2.5 3.5];
%! y = [1 2; 3 1.5; 2.5 1];
%! J = bilistack (I, x, y);
%! assert (size (J), [2 3]);
%! assert (J(:)', interp2 (I, x(:)', y(:)', "linear"), 1e-12);

%!test
%! ## X of more than two dimensions: its sizes after the first become columns.
%! J = bilistack (magic (5), 2 * ones (2, 3, 2), ones (3, 2, 2));
%! assert (size (J), [2 6]);

%!test
%! ## Images of one row or one column interpolate along it; 1 x 1 gives the pixel.
%! assert (bilistack ([10 20 40], [1 1.5 2.25 3 3.5], [1 1 1 1 1]), [10 15 25 40 NaN]);
%! assert (bilistack ([10; 20; 40], [1 1 1 2], [1.5 2.25 3 1]), [15 25 40 NaN]);
%! assert (bilistack (7, [1 1 1.5], [1 0.5 1]), [7 NaN NaN]);

%!test
%! ## Empty stacks and empty point sets give empty results of the right shape.
%! assert (size (bilistack (zeros (3, 4, 0), [1 2], [1 2])), [1 2 0]);
%! assert (size (bilistack (I, [], [])), [0 0]);
%! assert (size (bilistack (I, zeros (0, 3), zeros (0, 3))), [0 3]);
%! ## No images, though the sizes before the 0 multiply beyond 32 bits.
%! assert (size (bilistack (zeros (0, 2, 3, 2147483646, 0), 1, 1)), [1 1 3 2147483646 0]);

%!test
%! ## A call that asks for no output still returns its result.
%! bilistack (I, 2, 2);
%! assert (ans, 25);

%!function out = help_text_bilinear (S, x, y)
%!  ## The arithmetic of the help text written a second time, vectorised, for
%!  ## stacks of at least two rows and two columns.
%!  [rows, cols, K] = size (S);
%!  x = x(:);
%!  y = y(:);
%!  out = NaN (numel (x), K);
%!  inside = floor (x) >= 1 & x <= cols & floor (y) >= 1 & y <= rows;
%!  x = x(inside);
%!  y = y(inside);
%!  c = floor (x);
%!  r = floor (y);
%!  fx = x - c;
%!  fy = y - r;
%!  c(x == cols) = cols - 1;
%!  fx(x == cols) = 1;
%!  r(y == rows) = rows - 1;
%!  fy(y == rows) = 1;
%!  q = fx .* fy;
%!  tl = ((1 + q) - fy) - fx;
%!  bl = fy - q;
%!  tr = fx - q;
%!  for k = 1:K
%!    at = @(rr, cc) S(rr + rows * (cc - 1) + rows * cols * (k - 1));
%!    out(inside, k) = ((bl .* at (r + 1, c) + tl .* at (r, c)) + tr .* at (r, c + 1)) + q .* at (r + 1, c + 1);
%!  endfor
%!endfunction

%!test
%! ## Bit for bit the arithmetic of the help text, on random points and on and
%! ## just beside every edge, over a stack with non-finite and signed-zero pixels.
%! rand ("state", 7);
%! randn ("state", 7);
%! S = randn (6, 9, 5) .* 10 .^ randi ([-3 3], 6, 9, 5);
%! S(2, 3, 1) = Inf;
%! S(6, 9, 2) = NaN;
%! S(1, 1, 3) = -0;
%! S(4, 5, 4) = -Inf;
%! ## Each edge, and the doubles just below and above it.
%! edge_x = [1, 9, 1 - eps(1) / 2, 9 + eps(9), 9 - eps(9), 1 + eps(1)];
%! edge_y = [1, 6, 1 - eps(1) / 2, 6 + eps(6), 6 - eps(6), 1 + eps(1)];
%! [ex, ey] = meshgrid ([edge_x, 1:9, 4.5], [edge_y, 1:6, 3.5]);
%! x = [0.5 + 9 * rand(1, 2000), ex(:)', NaN, Inf, -Inf, 1e12, -1e12, 5, 5, 5];
%! y = [0.5 + 6 * rand(1, 2000), ey(:)', 3, 3, 3, 3, 3, NaN, Inf, -Inf];
%! J = reshape (bilistack (S, x, y), numel (x), 5);
%! R = help_text_bilinear (S, x, y);
%! assert (isnan (J), isnan (R));
%! assert (typecast (J(! isnan (J)), "uint64"), typecast (R(! isnan (R)), "uint64"));

%!test
%! ## A call that samples nothing does not read its inputs: a stack of 10^12
%! ## elements (a diagonal matrix), which no memory holds, at no points, and
%! ## points that would take 16 GB each as arrays for no images.
%! assert (size (bilistack (eye (1e6), [], [])), [0 0]);
%! assert (size (bilistack (zeros (2, 2, 0), 1:2e9, 1:2e9)), [1 2e9 0]);

%!test
%! ## A refusal comes before any input's data is asked for: here ranges of
%! ## 8 TB, whose data both kinds of plug-in would have Octave make in full
%! ## to read it. Where the memory is there, that would show as a peak of the
%! ## process's resident size. (The table of refused calls has ranges of a
%! ## few GB, each run where no more can be had.)
%! S = 1:1e12;
%! assert (sizeof (S) < 1e3);          # held lazily, as its ends
%! peak = getrusage ().maxrss;
%! calls = {{S, S, single(1)}, "bilistack:notDouble";
%!          {S, S, 1:2e12}, "bilistack:sizeMismatch";
%!          {S, S, S}, "bilistack:tooLarge"};
%! for k = 1:rows (calls)
%!   identifier = "";
%!   try
%!     bilistack (calls{k, 1}{:});
%!   catch err
%!     identifier = err.identifier;
%!   end_try_catch
%!   assert (identifier, calls{k, 2});
%! endfor
%! assert (getrusage ().maxrss - peak < 1e5);   # kB

%!test
%! ## Each kind of refusal has its own identifier.
%! calls = {"[a, b] = bilistack (1, 1, 1);", "bilistack:tooManyOutputs";
%!          "bilistack (1, 1);", "bilistack:wrongInputCount";
%!          "bilistack (single (1), 1, 1);", "bilistack:notDouble";
%!          "bilistack (1, ones (1, 6), ones (1, 5));", "bilistack:sizeMismatch";
%!          "bilistack (sparse (eye (2)), 1, 1);", "bilistack:sparseInput";
%!          "bilistack (eye (2) * 1i, 1, 1);", "bilistack:complexInput";
%!          "bilistack (zeros (0, 3e9), 1, 1);", "bilistack:tooLarge"};
%! for k = 1:rows (calls)
%!   identifier = "";
%!   try
%!     eval (calls{k, 1});
%!   catch err
%!     identifier = err.identifier;
%!   end_try_catch
%!   assert (identifier, calls{k, 2});
%! endfor

% These refusals travel with the plug-in and run from an installed package,
% which has no tests/refusals/: the whole table of refused calls, which the
% unit tests and the Octave suites share, is tests/refusals/bilistack.txt.
%!error <^bilistack: Wrong number of output parameters, usage:  Output_images = bilistack\(Input_images, X, Y\)$> [a, b] = bilistack (1, 1, 1)
%!error <^bilistack: Wrong number of output parameters, usage:  Output_images = bilistack\(Input_images, X, Y\)$> [a, b] = bilistack (1)
%!error <^bilistack: Wrong number of input parameters, usage:  Output_images = bilistack\(Input_images, X, Y\)$> bilistack (1, 1)
%!error <^bilistack: Wrong number of input parameters, usage:  Output_images = bilistack\(Input_images, X, Y\)$> bilistack (1, 1, 1, 1)
%!error <^bilistack: Input arguments must be double\.$> bilistack (single (1), 1, 1)
%!error <^bilistack: Input arguments must be double\.$> bilistack (1, int32 (1), 1)
%!error <^bilistack: Input arguments must be double\.$> bilistack (1, 1, true)
%!error <^bilistack: Inputs X, Y must have the same size$> bilistack (1, ones (1, 6), ones (1, 5))
%!error <^bilistack: Inputs X, Y must have the same size$> bilistack (1, ones (2, 3, 2), ones (12, 1))
%!error <^bilistack: Input arguments must be full \(not sparse\)\.$> bilistack (sparse (eye (2)), 1, 1)
%!error <^bilistack: Input arguments must be full \(not sparse\)\.$> bilistack (eye (2), sparse (1), 1)
%!error <^bilistack: Input arguments must be real\.$> bilistack (eye (2) * 1i, 1, 1)
%!error <^bilistack: Input arguments must be real\.$> bilistack (eye (2), 1, 1 + 1i)
%!error <^bilistack: Inputs are too large \(more than 2147483647 points or pixels along one size\)\.$> bilistack (zeros (0, 3e9), 1, 1)
%!error <^bilistack: Inputs are too large \(more than 2147483647 points or pixels along one size\)\.$> bilistack (1, zeros (0, 3e9), zeros (0, 3e9))
