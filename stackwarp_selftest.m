function [passed, failed] = stackwarp_selftest()
%STACKWARP_SELFTEST Check the bilistack and driftmap that the path finds.
%   STACKWARP_SELFTEST, run in MATLAB or in GNU Octave, names the bilistack
%   and driftmap files that the path finds, calls them with inputs whose
%   results are worked out by hand (the same bits on every machine), checks
%   NaN outside the image and the messages with which both refuse bad
%   calls, and prints one line per check, PASS or FAIL, and a last line
%   'N passed, M failed'. Where the path finds the help files of the
%   archive for MATLAB in place of plug-ins (in Octave, always), a NOTE line
%   says so for each, and one STOP line what to do instead of the checks,
%   which are all counted failed. Run it after addpath of the folder that
%   holds the plug-ins, from an archive, stackwarp_build, make install or an
%   installed package.
%
%   [PASSED, FAILED] = STACKWARP_SELFTEST also returns the two counts.
%
%   See also bilistack, driftmap, stackwarp_build.

fprintf('stackwarp self-test of\n  bilistack: %s\n  driftmap:  %s\n', ...
        found_or_not(which('bilistack')), found_or_not(which('driftmap')));
plugins = {'bilistack', 'driftmap'};
stopped = '';
for i = 1:numel(plugins)
  [note, folder] = no_plugin_here(plugins{i});
  if ~isempty(note)
    fprintf('NOTE  %s\n', note);
    stopped = folder;
  end
end

checks = {
  'bilistack: two images a quarter pixel to the right (help example)', @bilistack_quarter_pixel
  'bilistack: the centre of a 2 x 2 image and its four pixels', @bilistack_centre_and_pixels
  'bilistack: bit for bit the help text''s weights, last row and column included', @bilistack_help_arithmetic
  'bilistack: NaN outside the image and for NaN or infinite coordinates', @bilistack_nan_outside
  'bilistack: an infinite pixel reaches every point of its cell', @bilistack_infinite_pixel
  'bilistack: the result has the shape of X, one plane per image', @bilistack_output_shape
  'driftmap: beside an edge each side drifts away from the other', @driftmap_edge
  'driftmap: one neighbour at weight exp(-1), correctly rounded', @driftmap_one_weight
  'driftmap: the frame 5 pixels wide stays 0; sigma = 0 gives NaN inside', @driftmap_frame_and_zero_sigma
  'bilistack refuses two outputs', @() refusal('bilistack', 2, {1, 1, 1}, 'bilistack:tooManyOutputs', ...
      'Wrong number of output parameters, usage:  Output_images = bilistack(Input_images, X, Y)')
  'bilistack refuses two inputs', @() refusal('bilistack', 0, {1, 1}, 'bilistack:wrongInputCount', ...
      'Wrong number of input parameters, usage:  Output_images = bilistack(Input_images, X, Y)')
  'bilistack refuses single', @() refusal('bilistack', 0, {single(1), 1, 1}, 'bilistack:notDouble', ...
      'bilistack: Input arguments must be double.')
  'bilistack refuses X and Y of other counts', @() refusal('bilistack', 0, {1, ones(1, 6), ones(1, 5)}, 'bilistack:sizeMismatch', ...
      'Inputs X, Y must have the same size')
  'bilistack refuses sparse', @() refusal('bilistack', 0, {sparse(eye(2)), 1, 1}, 'bilistack:sparseInput', ...
      'bilistack: Input arguments must be full (not sparse).')
  'bilistack refuses complex', @() refusal('bilistack', 0, {eye(2) * 1i, 1, 1}, 'bilistack:complexInput', ...
      'bilistack: Input arguments must be real.')
  'bilistack refuses a size of 2^31 or more', @() refusal('bilistack', 0, {zeros(0, 3e9), 1, 1}, 'bilistack:tooLarge', ...
      'bilistack: Inputs are too large (more than 2147483647 points or pixels along one size).')
  'driftmap refuses three outputs', @() refusal('driftmap', 3, {zeros(11, 11, 3), 11, 11, 0, -1}, 'driftmap:tooManyOutputs', ...
      'Wrong number of output parameters, usage:  [Dx, Dy] = driftmap(Features, M, N, Unused, sigma)')
  'driftmap refuses four inputs', @() refusal('driftmap', 0, {zeros(11, 11, 3), 11, 11, 0}, 'driftmap:wrongInputCount', ...
      'Wrong number of input parameters, usage:  [Dx, Dy] = driftmap(Features, M, N, Unused, sigma)')
  'driftmap refuses single features', @() refusal('driftmap', 0, {single(zeros(12, 11, 3)), 12, 11, 0, -1}, 'driftmap:featuresNotFullRealDouble', ...
      'driftmap: Features must be a full real double array.')
  'driftmap refuses a NaN size', @() refusal('driftmap', 0, {zeros(12, 11, 3), NaN, 11, 0, -1}, 'driftmap:invalidSize', ...
      'driftmap: M and N must be finite non-negative sizes.')
  'driftmap refuses too few features', @() refusal('driftmap', 0, {zeros(12, 11, 3), 13, 11, 0, -1}, 'driftmap:featuresTooShort', ...
      'driftmap: Features must hold at least 3*M*N elements.')
};

passed = 0;
failed = 0;
if ~isempty(stopped)
  % No check could pass: one instruction instead of a failure per check.
  failed = size(checks, 1);
  fprintf('STOP  %s\n', what_to_do(stopped));
  fprintf('%d passed, %d failed (none could run)\n', passed, failed);
  if nargout == 0
    clear passed failed
  end
  return
end
for i = 1:size(checks, 1)
  try
    problem = feval(checks{i, 2});
  catch failure
    problem = ['stopped with the error: ' failure.message];
  end
  if isempty(problem)
    passed = passed + 1;
    fprintf('PASS  %s\n', checks{i, 1});
  else
    failed = failed + 1;
    fprintf('FAIL  %s: %s\n', checks{i, 1}, problem);
  end
end
fprintf('%d passed, %d failed\n', passed, failed);
if nargout == 0
  clear passed failed
end
end

function text = found_or_not(path)
if isempty(path)
  text = '(not on the path)';
else
  text = path;
end
end

function [note, folder] = no_plugin_here(name)
% Where the path finds the help file of the archive for MATLAB, none of its
% MEX files fits the host (in Octave, none ever does): every check of NAME
% fails, and this says why.
note = '';
[folder, ~, ext] = fileparts(which(name));
if ~strcmp(ext, '.m') || (exist(fullfile(folder, [name '.mexa64']), 'file') == 0 && ...
                          exist(fullfile(folder, [name '.mexw64']), 'file') == 0)
  return
end
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  note = sprintf('%s: %s holds the build for MATLAB, which Octave cannot load.', name, folder);
else
  note = sprintf('%s: %s holds no MEX file for this platform (.%s).', name, folder, mexext);
end
end

function text = what_to_do(folder)
% The advice of the archive's help files, once, with the release that its
% README names.
release = 'VERSION';
if exist(fullfile(folder, 'README.txt'), 'file') ~= 0
  first = regexp(fileread(fullfile(folder, 'README.txt')), '^stackwarp (\S+)', 'tokens', 'once');
  if ~isempty(first)
    release = first{1};
  end
end
where = 'the sources of stackwarp (the archive holds none: they come from where the archive came from)';
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  text = ['For Octave, pkg install the Octave package stackwarp-' release '.tar.gz, which make package makes ' ...
          'from ' where ', or run stackwarp_build in Octave from the sources; then put that build on the path ' ...
          'instead of ' folder ' and run stackwarp_selftest again.'];
else
  text = ['Build the plug-ins for this platform with stackwarp_build from ' where ', then addpath the ' ...
          'folder it names and run stackwarp_selftest again.'];
end
end

function problem = bilistack_quarter_pixel()
% Row 1 of magic(4) is 16 2 3 13: weights 3/4 and 1/4, exact in binary.
I = cat(3, magic(4), 10 * magic(4));
[X, Y] = meshgrid(1:4, 1:4);
J = bilistack(I, X + 0.25, Y);
problem = first_of({same_bits(size(J), [4 4 2]), same_bits(J(1, :, 1), [12.5 2.25 5.5 NaN]), ...
                    same_bits(J(1, :, 2), [125 22.5 55 NaN])});
end

function problem = bilistack_centre_and_pixels()
% At (1.5, 1.5) all four weights are 1/4: ((3 + 1) + 2 + 4) / 4.
I = [1 2; 3 4];
problem = first_of({same_bits(bilistack(I, 1.5, 1.5), 2.5), ...
                    same_bits(bilistack(I, [1 2 1 2], [1 1 2 2]), [1 2 3 4])});
end

function problem = bilistack_help_arithmetic()
% The value of the help text, written out: on the last column the cell moves
% one column left with fx = 1, on the last row likewise.
I = [0.1 0.7 0.3; 1/3 pi 2/7];
x = [1.1 2.7 1.3 2.9 3 3];
y = [1.7 1.2 1 1.9 2 1.4];
expected = zeros(1, numel(x));
for p = 1:numel(x)
  c = floor(x(p));
  r = floor(y(p));
  fx = x(p) - c;
  fy = y(p) - r;
  if c == 3
    c = 2;
    fx = 1;
  end
  if r == 2
    r = 1;
    fy = 1;
  end
  q = fx * fy;
  tl = ((1 + q) - fy) - fx;
  bl = fy - q;
  tr = fx - q;
  expected(p) = ((bl * I(r + 1, c) + tl * I(r, c)) + tr * I(r, c + 1)) + q * I(r + 1, c + 1);
end
problem = same_bits(bilistack(I, x, y), expected);
end

function problem = bilistack_nan_outside()
% A 3 x 4 image covers 1 <= X <= 4, 1 <= Y <= 3, its edges included.
I = reshape(1:12, 3, 4) .^ 2;
x = [0.999 1 4 4 + 1e-9 NaN Inf -Inf 2 2 2 1e12 -1e12];
y = [2 1 3 2 2 2 2 0.5 3 + 1e-9 NaN 2 2];
J = bilistack(cat(3, I, I), x, y);
outside = logical([1 0 0 1 1 1 1 1 1 1 1 1]);
problem = first_of({same_bits(isnan(J), cat(3, outside, outside)), same_bits(J(1, 2:3, 1), [1 144])});
end

function problem = bilistack_infinite_pixel()
% A point whose cell holds the Inf pixel gets Inf where that pixel has some
% weight and NaN (Inf times 0) where it has none, the last column included.
I = reshape(1:12, 3, 4) .^ 2;
I(1, 3) = Inf;
problem = same_bits(bilistack(I, [2 2.5 3 4 1], [1 1 1 1 1]), [NaN Inf Inf NaN 1]);
end

function problem = bilistack_output_shape()
problem = first_of({same_bits(size(bilistack(zeros(3, 4, 2), ones(2, 3), ones(3, 2))), [2 3 2]), ...
                    same_bits(size(bilistack(zeros(3, 4, 2, 2), ones(1, 5), ones(5, 1))), [1 5 2 2])});
end

function problem = driftmap_edge()
% Left half 0, right half 100: across the edge a weight is
% exp(3 * 100^2 / -0.1), which is 0; within a half it is exp(0) = 1. Beside
% the edge, five neighbours of weight 1, three of them on the far side from
% the edge, give -3/6 and 3/6; in the flat halves the offsets cancel.
F = zeros(20, 20, 3);
F(:, 11:20, :) = 100;
[Dx, Dy] = driftmap(F, 20, 20, [], -0.1);
problem = first_of({same_bits(Dx(8, 9:12), [0 -0.5 0.5 0]), same_bits(max(abs(Dy(:))), 0)});
end

function problem = driftmap_one_weight()
% Pixel (8, 8) is 0 and its neighbours are 100 but (8, 9), at channel
% distance 1: with sigma = -1 its weight is exp(-1), the others' exp(-30000)
% = 0. Dx is exp(-1) / (1 + exp(-1)), with exp(-1) the double nearest to it.
F = 100 * ones(20, 20, 3);
F(8, 8, :) = 0;
F(8, 9, :) = 0;
F(8, 9, 1) = 1;
[Dx, Dy] = driftmap(F, 20, 20, [], -1);
w = hex2num('3fd78b56362cef38');
problem = first_of({same_bits(Dx(8, 8), w / (1 + w)), same_bits(Dy(8, 8), 0)});
end

function problem = driftmap_frame_and_zero_sigma()
F = reshape(mod(1:(3 * 16 * 12), 7), 16, 12, 3);
[Dx, Dy] = driftmap(F, 16, 12, [], 0);
inside = false(16, 12);
inside(6:11, 6:7) = true;
small = driftmap(ones(10, 10, 3), 10, 10, [], -1);
problem = first_of({same_bits(isnan(Dx), inside), same_bits(isnan(Dy), inside), ...
                    same_bits(Dx(~inside), zeros(sum(~inside(:)), 1)), same_bits(small, zeros(10))});
end

function problem = refusal(name, outputs, inputs, identifier, message)
% The call must end in the error MESSAGE with IDENTIFIER; Octave puts the
% function's name in front of a message that lacks it, MATLAB raises it as it
% stands.
if exist('OCTAVE_VERSION', 'builtin') ~= 0 && ~strncmp(message, [name ': '], numel(name) + 2)
  message = [name ': ' message];
end
results = cell(1, outputs);
try
  if outputs == 0
    feval(name, inputs{:});
  else
    [results{:}] = feval(name, inputs{:});
  end
catch failure
  if ~strcmp(failure.message, message)
    problem = sprintf('the message was "%s", not "%s"', failure.message, message);
  elseif ~strcmp(failure.identifier, identifier)
    problem = sprintf('the identifier was "%s", not "%s"', failure.identifier, identifier);
  else
    problem = '';
  end
  return
end
problem = 'no error';
end

function problem = same_bits(got, expected)
% Empty when GOT has EXPECTED's size, its NaNs in the same places and every
% other element the same double, bit for bit (the sign of a zero included).
if ~isequal(size(got), size(expected))
  problem = sprintf('size %s, not %s', mat2str(size(got)), mat2str(size(expected)));
elseif ~isequal(isnan(got), isnan(expected))
  problem = sprintf('%s, not %s', mat2str(got, 17), mat2str(expected, 17));
elseif ~isequal(typecast(double(got(~isnan(got))), 'uint64'), typecast(double(expected(~isnan(expected))), 'uint64'))
  problem = sprintf('%s, not %s', mat2str(got, 17), mat2str(expected, 17));
else
  problem = '';
end
end

function problem = first_of(problems)
% The first of several checks' problems, or empty when all passed.
problem = '';
for i = 1:numel(problems)
  if ~isempty(problems{i})
    problem = problems{i};
    return
  end
end
end
