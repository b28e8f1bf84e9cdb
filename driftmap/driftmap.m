% DRIFTMAP  Displacement field of a three-channel image from exp-weighted neighbours.
%
%   [Dx, Dy] = driftmap(Features, M, N, Unused, sigma)
%
%   Features  real, full double array holding an M x N x 3 image (three
%             channels), read in column-major order: channel k of pixel
%             (r, c) is Features(r + M*(c-1) + M*N*(k-1)). Only its first
%             3*M*N elements are read; its own shape plays no part, so a
%             longer array, or one of another shape, is read the same way.
%   M, N      number of rows and of columns, truncated toward zero
%             (12.9 gives 12, -0.5 gives 0).
%   Unused    any value; it has no effect.
%   sigma     divisor of the squared channel distance in the exponent, used
%             as it is, of either sign.
%
%   Dx and Dy are M x N real double matrices: the column and the row
%   displacement of every pixel. For a pixel P with channel values a and each
%   of its eight neighbours Q with channel values b, at row offset dr and
%   column offset dc (each -1, 0 or +1),
%
%     w(Q) = exp(((a1-b1)^2 + (a2-b2)^2 + (a3-b3)^2) / sigma)
%     Dx(P) = sum(w(Q) * dc) / (1 + sum(w(Q)))
%     Dy(P) = sum(w(Q) * dr) / (1 + sum(w(Q)))
%
%   Each exp is correctly rounded (the double nearest to the exact value), so
%   the results are the same bits on every machine; they may differ from
%   Octave's exp, which calls the C library's, in the last bit of a weight.
%   The 1 in the denominator is the centre's own weight exp(0/sigma). The
%   exponent is not negated: a negative sigma gives the most weight to the
%   neighbours whose channel values lie closest to P's, so the pixel moves
%   away from a differing neighbour; a positive sigma favours the farthest.
%   Dx > 0 means the weight lies mostly on the columns to the right, Dy > 0
%   on the rows below. With finite weights both lie strictly between -1 and 1.
%
%   A frame 5 pixels wide along each edge is not computed and is 0: only
%   rows 6 to M-5 and columns 6 to N-5 get values, so with M or N below 11
%   both outputs are all zeros. Pixels in the frame still count as
%   neighbours of the pixels next to it.
%
%   Nothing is clamped: sigma = 0 gives NaN at every computed pixel (rows 6
%   to M-5, columns 6 to N-5; the frame stays 0), a weight that overflows to
%   Inf gives NaN at its pixel, and a NaN feature gives NaN at every computed
%   pixel whose 3 x 3 block holds it.
%   Every NaN result is the same NaN, the positive quiet one (num2hex gives
%   7ff8000000000000), whatever made it: an NA feature gives NaN, not NA, and
%   the bits are the same on every machine and in every call.
%
%   With one output or none, only Dx is returned.
%
%   Errors, each with its identifier, which a try/catch block reads as
%   err.identifier (in Octave, "driftmap: " goes before a message without it):
%     driftmap:tooManyOutputs    more than two outputs
%                                Wrong number of output parameters, usage:  ...
%     driftmap:wrongInputCount   not five inputs
%                                Wrong number of input parameters, usage:  ...
%     driftmap:featuresNotFullRealDouble
%                                Features not a full real double array:
%                                driftmap: Features must be a full real double array.
%     driftmap:invalidSize       M or N empty or not a number (a cell, a
%                                struct, ...), or NaN, Inf, negative after
%                                truncation, or 2^31 or more:
%                                driftmap: M and N must be finite non-negative sizes.
%     driftmap:featuresTooShort  fewer than 3*M*N elements in Features
%                                driftmap: Features must hold at least 3*M*N elements.
%     driftmap:invalidSigma      sigma empty or not a number (a cell, a struct, ...)
%                                driftmap: sigma must be a number.
%     driftmap:outOfMemory       no memory for the edge weights of one column
%                                driftmap: Out of memory for the edge weights of one column.
%
%   Example: beside an edge, each side drifts away from the other
%     F = zeros(20, 20, 3);
%     F(:, 11:20, :) = 1;                 % left half black, right half white
%     [Dx, Dy] = driftmap(F, 20, 20, [], -0.1);
%     Dx(8, 9:12)                         % 0  -0.5  0.5  0 (to 13 digits)
%     max(abs(Dy(:)))                     % 0: nothing moves along the edge
%
%   Example: the field of a noisy three-channel image, drawn as arrows when a
%   graphics toolkit is available (axis ij puts row 1 at the top, as in the
%   image, so that an arrow points to where the weight lies)
%     F = rand(40, 30, 3);
%     [Dx, Dy] = driftmap(F, 40, 30, [], -0.05);   % two 40 x 30 matrices
%     if ~exist('OCTAVE_VERSION', 'builtin') || ~isempty(available_graphics_toolkits())
%       quiver(Dx(6:end-5, 6:end-5), Dy(6:end-5, 6:end-5));
%       axis ij
%     end
%
%   See also bilistack.

%!function [Dx, Dy] = shifted_field (F, M, N, sigma)
%! ## The same field formed from whole shifted blocks, one per neighbour,
%! ## and normalised once at the end.
%! F = reshape (F(1:3*M*N), M, N, 3);
%! Dx = zeros (M, N);
%! Dy = zeros (M, N);
%! if (M <= 10 || N <= 10)
%!   return;
%! endif
%! R = 6:M-5;
%! C = 6:N-5;
%! A = F(R, C, :);
%! offsets = [-1 -1; 0 -1; 1 -1; -1 0; 1 0; -1 1; 0 1; 1 1];   # [row, column]
%! W = zeros (numel (R), numel (C), 8);
%! for l = 1:8
%!   B = F(R + offsets(l, 1), C + offsets(l, 2), :);
%!   W(:, :, l) = exp (sum ((A - B) .^ 2, 3) / sigma);
%! endfor
%! total = 1 + sum (W, 3);
%! Dx(R, C) = sum (W .* reshape (offsets(:, 2), 1, 1, 8), 3) ./ total;
%! Dy(R, C) = sum (W .* reshape (offsets(:, 1), 1, 1, 8), 3) ./ total;
%!endfunction

%!test
%! ## Values agree with the shifted-block formulation, for both signs of sigma.
%! randn ("state", 7);
%! sizes = [11 11; 12 17; 23 19; 16 40];
%! for s = 1:rows (sizes)
%!   M = sizes(s, 1);
%!   N = sizes(s, 2);
%!   F = 0.4 * randn (M, N, 3);
%!   for sigma = [-0.3 -2 0.25 1.5]
%!     [Dx, Dy] = driftmap (F, M, N, 0, sigma);
%!     [ex, ey] = shifted_field (F, M, N, sigma);
%!     assert (size (Dx), [M N]);
%!     assert (size (Dy), [M N]);
%!     assert (Dx, ex, 1e-14);
%!     assert (Dy, ey, 1e-14);
%!     assert (all (abs ([Dx(:); Dy(:)]) < 1));
%!   endfor
%! endfor

%!test
%! ## The frame 5 pixels wide is +0, everything inside it is computed, also
%! ## where the fields' memory held other values just before (a small field
%! ## and one of a few megabytes).
%! rand ("state", 3);
%! for sizes = [17 14; 700 450]'
%!   [M, N] = deal (sizes(1), sizes(2));
%!   F = rand (M, N, 3);
%!   frame = true (M, N);
%!   frame(6:M-5, 6:N-5) = false;
%!   for i = 1:3
%!     junk = -ones (M, N) * i;
%!     junk2 = -ones (M, N) * i;
%!     clear junk junk2;
%!     [Dx, Dy] = driftmap (F, M, N, [], -0.1);
%!     assert (all (1 ./ Dx(frame) == Inf));
%!     assert (all (1 ./ Dy(frame) == Inf));
%!     assert (all (Dx(! frame) != 0));
%!     assert (all (Dy(! frame) != 0));
%!   endfor
%! endfor

%!test
%! ## One differing neighbour, worked by hand: (e^-1 - 1)/(8 + e^-1) with a
%! ## negative sigma, (e - 1)/(8 + e) with a positive one, in the output of
%! ## the neighbour's direction.
%! F = zeros (13, 12, 3);
%! F(7, 8, 1) = 1;                     # right of (7, 7)
%! [Dx, Dy] = driftmap (F, 13, 12, 0, -1);
%! assert (Dx(7, 7), (exp (-1) - 1) / (8 + exp (-1)), 1e-16);
%! assert (Dx(7, 7), -0.0755413080784139, 1e-15);
%! assert (Dy(7, 7), 0);
%! [Dx, Dy] = driftmap (F, 13, 12, 0, 1);
%! assert (Dx(7, 7), (e - 1) / (8 + e), 4e-16);
%! assert (Dx(7, 7), 0.160313178544782, 1e-15);
%! assert (Dy(7, 7), 0);
%! F = zeros (13, 12, 3);
%! F(8, 7, 3) = 1;                     # below (7, 7), in the third channel
%! [Dx, Dy] = driftmap (F, 13, 12, 0, -1);
%! assert (Dy(7, 7), (exp (-1) - 1) / (8 + exp (-1)), 4e-16);
%! assert (Dx(7, 7), 0);

%!test
%! ## A flat image gives exactly zero.
%! F = cat (3, 0.3 * ones (14, 13), -2 * ones (14, 13), 7 * ones (14, 13));
%! [Dx, Dy] = driftmap (F, 14, 13, 0, -0.7);
%! assert (Dx, zeros (14, 13));
%! assert (Dy, zeros (14, 13));

%!test
%! ## M and N are truncated toward zero; below 11 both outputs are all zeros.
%! F = rand (1, 3 * 12 * 11);
%! [Dx, Dy] = driftmap (F, 12.9, 11.999, 0, -1);
%! assert (size (Dx), [12 11]);
%! assert (size (Dy), [12 11]);
%! [Dx, Dy] = driftmap ([], -0.5, 11, 0, -1);
%! assert (size (Dx), [0 11]);
%! assert (size (Dy), [0 11]);
%! [Dx, Dy] = driftmap (rand (10, 30, 3), 10, 30, 0, -1);
%! assert (Dx, zeros (10, 30));
%! assert (Dy, zeros (10, 30));
%! assert (size (driftmap (rand (3, 4, 3), int32 (3), single (4), 0, -1)), [3 4]);

%!test
%! ## Non-finite values take their course: sigma = 0 gives NaN inside, an
%! ## overflowing weight or a NaN feature gives NaN where it is in the block.
%! rand ("state", 5);
%! F = rand (15, 14, 3);
%! [Dx, Dy] = driftmap (F, 15, 14, 0, 0);
%! assert (all (isnan ([Dx(6:10, 6:9)(:); Dy(6:10, 6:9)(:)])));
%! assert (Dx(1:5, :), zeros (5, 14));
%! G = F;
%! G(8, 7, 1) = 30;                    # exp(900) overflows
%! G(6, 10, 2) = NaN;
%! G(1, 1, 3) = Inf;                   # in the frame, no interior neighbour
%! [Dx, Dy] = driftmap (G, 15, 14, 0, 1);
%! [ex, ey] = shifted_field (G, 15, 14, 1);
%! assert (Dx, ex, 1e-14);
%! assert (Dy, ey, 1e-14);
%! expected = false (15, 14);
%! expected(7:9, 6:8) = true;
%! expected(6:7, 9) = true;            # (6, 10) itself is in the frame
%! assert (isnan (Dx), expected);
%! assert (isnan (Dy), expected);
%! ## Every weight underflows at (8, 7) with a negative sigma: 0, not NaN.
%! [Dx, Dy] = driftmap (G, 15, 14, 0, -1);
%! assert ([Dx(8, 7), Dy(8, 7)], [0 0]);

%!test
%! ## Every NaN result is the one positive quiet NaN, whatever made it: NA,
%! ## NaNs of either sign or with a payload, a signalling NaN, an infinite
%! ## weight, sigma 0; in every call, wherever the heap puts the arrays. On a
%! ## flat image, the blocks that hold (6, 6) are those of (6:7, 6:7).
%! near = false (16, 14);
%! near(6:7, 6:7) = true;
%! inside = false (16, 14);
%! inside(6:11, 6:9) = true;
%! specials = {NA, -NaN, NaN, hex2num("7ff0000000000bad"), hex2num("fff80000000dead1"), Inf};
%! junk = cell (1, 16);
%! for repeat = 1:10
%!   for k = 1:numel (specials)
%!     junk{randi (16)} = zeros (1, randi (40));
%!     F = 0.375 * ones (16, 14, 3);
%!     F(6, 6, mod (k, 3) + 1) = specials{k};
%!     [Dx, Dy] = driftmap (F, 16, 14, 0, 2);   # Inf: exp(Inf) / Inf
%!     assert (cellstr (num2hex ([Dx(near); Dy(near)])), repmat ({"7ff8000000000000"}, 8, 1));
%!     assert ([Dx(inside & ! near); Dy(inside & ! near)], zeros (40, 1));
%!   endfor
%!   [Dx, Dy] = driftmap (F, 16, 14, 0, 0);
%!   assert (cellstr (num2hex ([Dx(inside); Dy(inside)])), repmat ({"7ff8000000000000"}, 48, 1));
%! endfor

%!test
%! ## One output, or none, gives the column displacement alone.
%! rand ("state", 11);
%! F = rand (13, 12, 3);
%! [Dx, Dy] = driftmap (F, 13, 12, 0, -0.2);
%! assert (driftmap (F, 13, 12, 0, -0.2), Dx);
%! driftmap (F, 13, 12, 0, -0.2);
%! assert (ans, Dx);
%! assert (! isequal (Dx, Dy));

%!test
%! ## Only the first 3*M*N elements of Features are read, whatever its shape;
%! ## the fourth input has no effect.
%! rand ("state", 13);
%! F = rand (13, 12, 3);
%! [Dx, Dy] = driftmap (F, 13, 12, 0, -0.2);
%! longer = [F(:); NaN(20, 1)];
%! [Lx, Ly] = driftmap (longer, 13, 12, 0, -0.2);
%! assert (Lx, Dx);
%! assert (Ly, Dy);
%! [Lx, Ly] = driftmap (reshape (longer, 4, []), 13, 12, 0, -0.2);
%! assert (Lx, Dx);
%! assert (Ly, Dy);
%! for unused = {[], NaN, "text", {1, 2}, struct("a", 1), rand(5, 5, 5)}
%!   [Ux, Uy] = driftmap (F, 13, 12, unused{1}, -0.2);
%!   assert (Ux, Dx);
%!   assert (Uy, Dy);
%! endfor

%!test
%! ## The help text describes the call.
%! assert (! isempty (strfind (evalc ("help driftmap"), "[Dx, Dy] = driftmap(Features, M, N, Unused, sigma)")));

%!test
%! ## With no pixel inside the frame, Features is not read: here a range of
%! ## 10^12 elements, which no memory holds.
%! [Dx, Dy] = driftmap (1:1e12, 10, 2000, 0, -1);
%! assert (size (Dx), [10 2000]);
%! assert (all (Dx(:) == 0 & Dy(:) == 0));

%!test
%! ## A refusal comes before Features' data is asked for: here a range of
%! ## 8 TB, whose data both kinds of plug-in would have Octave make in full
%! ## to read it. Where the memory is there, that would show as a peak of the
%! ## process's resident size. (The table of refused calls has ranges of a
%! ## few GB, each run where no more can be had.)
%! F = 1:1e12;
%! assert (sizeof (F) < 1e3);          # held lazily, as its ends
%! peak = getrusage ().maxrss;
%! for call = {{F, 14, 16, 1, []}, {F, 11, 11, 0, {}}, {F, 1e4, 1e4, 0, {}}}
%!   identifier = "";
%!   try
%!     driftmap (call{1}{:});
%!   catch err
%!     identifier = err.identifier;
%!   end_try_catch
%!   assert (identifier, "driftmap:invalidSigma");
%! endfor
%! assert (getrusage ().maxrss - peak < 1e5);   # kB

%!test
%! ## Each kind of refusal has its own identifier.
%! calls = {"[a, b, c] = driftmap (1);", "driftmap:tooManyOutputs";
%!          "driftmap ();", "driftmap:wrongInputCount";
%!          "driftmap (single (zeros (12, 11, 3)), 12, 11, 0, -1);", "driftmap:featuresNotFullRealDouble";
%!          "driftmap (zeros (12, 11, 3), NaN, 11, 0, -1);", "driftmap:invalidSize";
%!          "driftmap (zeros (1, 395), 12, 11, 0, -1);", "driftmap:featuresTooShort";
%!          "driftmap (zeros (12, 11, 3), 12, 11, 0, []);", "driftmap:invalidSigma"};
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
% unit tests and the Octave suites share, is tests/refusals/driftmap.txt.
%!error <^driftmap: Wrong number of output parameters, usage:  \[Dx, Dy\] = driftmap\(Features, M, N, Unused, sigma\)$> [a, b, c] = driftmap (zeros (11, 11, 3), 11, 11, 0, -1)
%!error <^driftmap: Wrong number of output parameters, usage:  \[Dx, Dy\] = driftmap\(Features, M, N, Unused, sigma\)$> [a, b, c] = driftmap (1)
%!error <^driftmap: Wrong number of input parameters, usage:  \[Dx, Dy\] = driftmap\(Features, M, N, Unused, sigma\)$> driftmap ()
%!error <^driftmap: Wrong number of input parameters, usage:  \[Dx, Dy\] = driftmap\(Features, M, N, Unused, sigma\)$> [a, b] = driftmap (zeros (11, 11, 3), 11, 11, 0)
%!error <^driftmap: Wrong number of input parameters, usage:  \[Dx, Dy\] = driftmap\(Features, M, N, Unused, sigma\)$> driftmap (zeros (11, 11, 3), 11, 11, 0, -1, 0)
%!error <^driftmap: Wrong number of input parameters, usage:  \[Dx, Dy\] = driftmap\(Features, M, N, Unused, sigma\)$> driftmap (single (1), NaN)
%!error <^driftmap: Features must be a full real double array\.$> driftmap (single (zeros (12, 11, 3)), 12, 11, 0, -1)
%!error <^driftmap: Features must be a full real double array\.$> driftmap (int32 (zeros (12, 11, 3)), 12, 11, 0, -1)
%!error <^driftmap: Features must be a full real double array\.$> driftmap (true (12, 11, 3), 12, 11, 0, -1)
%!error <^driftmap: Features must be a full real double array\.$> driftmap (repmat ("a", 1, 396), 12, 11, 0, -1)
%!error <^driftmap: Features must be a full real double array\.$> driftmap (num2cell (zeros (1, 396)), 12, 11, 0, -1)
%!error <^driftmap: Features must be a full real double array\.$> driftmap (sparse (ones (396, 1)), 12, 11, 0, -1)
%!error <^driftmap: Features must be a full real double array\.$> driftmap (1i * ones (12, 11, 3), 12, 11, 0, -1)
%!error <^driftmap: Features must be a full real double array\.$> driftmap (single (1), NaN, [], 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), [], 11, 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), 12, zeros (1, 0), 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), NaN, 11, 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), 12, Inf, 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), -Inf, 11, 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), -1, 11, 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), 12, -1.5, 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), 2^31, 0, 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), 0, -2^31, 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap ([], 12, NaN, 0, -1)
%!error <^driftmap: Features must hold at least 3\*M\*N elements\.$> driftmap (zeros (1, 395), 12, 11, 0, -1)
%!error <^driftmap: Features must hold at least 3\*M\*N elements\.$> driftmap (zeros (12, 11), 12, 11, 0, -1)
%!error <^driftmap: Features must hold at least 3\*M\*N elements\.$> driftmap ([], 1, 1, 0, -1)
%!error <^driftmap: Features must hold at least 3\*M\*N elements\.$> driftmap (1, 65536, 65536, 0, -1)
%!error <^driftmap: Features must hold at least 3\*M\*N elements\.$> driftmap (1, 2^31 - 0.5, 2^31 - 1, 0, -1)
%!error <^driftmap: M and N must be finite non-negative sizes\.$> driftmap (zeros (12, 11, 3), {12}, 11, 0, -1)
%!error <^driftmap: sigma must be a number\.$> driftmap (zeros (12, 11, 3), 12, 11, 0, [])
%!error <^driftmap: sigma must be a number\.$> driftmap (ones (12, 12, 3), 12, 12, 0, sparse (zeros (0, 3)))
%!error <^driftmap: sigma must be a number\.$> driftmap (zeros (12, 11, 3), 12, 11, 0, {-1})
