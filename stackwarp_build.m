function folder = stackwarp_build(folder)
%STACKWARP_BUILD Build the stackwarp plug-ins with this host's own mex command.
%   STACKWARP_BUILD, run in MATLAB or in GNU Octave, compiles bilistack and
%   driftmap with that host's mex command and puts both plug-ins, with their
%   help files, into the folder build/plugins beside this file. Then
%   addpath that folder and call them; help bilistack and help driftmap
%   work from there too.
%
%   STACKWARP_BUILD(FOLDER) puts them into FOLDER instead (created if need
%   be). FOLDER = STACKWARP_BUILD(...) returns the folder.
%
%   It needs a C++17 compiler that mex is set up with (in MATLAB: mex -setup
%   C++; in Octave: Octave's development files, Debian's liboctave-dev). The
%   sources switch off fused multiply-add themselves, so the results keep
%   every bit; the options below say the same to each compiler, for
%   compilers that ignore the sources' own switches. With MinGW-w64 on
%   Windows its assembler is told to make aligned vector moves unaligned,
%   where it can (binutils 2.38 or later): see docs/platforms.md.

root = fileparts(mfilename('fullpath'));
if nargin < 1 || isempty(folder)
  folder = fullfile(root, 'build', 'plugins');
end
if ~exist(folder, 'dir')
  [created, message] = mkdir(folder);
  if ~created
    error('stackwarp_build: cannot create the folder %s: %s', folder, message);
  end
end

in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if in_octave
  host = 'Octave''s mex (mkoctfile --mex)';
else
  host = 'MATLAB''s mex';
end
includes = {['-I' fullfile(root, 'host')], ['-I' fullfile(root, 'common')]};
plugins = {'bilistack', 'driftmap'};
for i = 1:numel(plugins)
  name = plugins{i};
  sources = [sources_in(fullfile(root, name)), sources_in(fullfile(root, 'common'))];
  say(in_octave, sprintf('stackwarp_build: compiling %s (%d of %d) with %s...', name, i, numel(plugins), host));
  if in_octave
    build_in_octave(root, name, [includes, sources], folder);
  else
    build_in_matlab(name, [includes, sources], folder);
  end
  copyfile(fullfile(root, name, [name '.m']), folder);
end
fprintf('stackwarp: bilistack and driftmap are in %s\n', folder);
fprintf('Use them after: addpath(''%s''), and check them with: stackwarp_selftest\n', folder);
end

function say(in_octave, line)
% One line of progress, shown at once: Octave holds its output back
% otherwise, until the compiler has finished.
fprintf('%s\n', line);
if in_octave
  fflush(stdout);
end
end

function paths = sources_in(folder)
% The C++ sources of one folder, with their full paths.
listing = dir(fullfile(folder, '*.cpp'));
paths = cell(1, numel(listing));
for i = 1:numel(listing)
  paths{i} = fullfile(folder, listing(i).name);
end
end

function build_in_octave(root, name, arguments, folder)
% Octave's mex is mkoctfile --mex. mkoctfile takes CXXFLAGS from the
% environment in place of its own, so keep its own and add ours. The
% plug-in reaches Octave's MEX interface through the adapter in host/octave,
% with what it shares with the native host in host/octave_shared.
ours = '-std=c++17 -ffp-contract=off -fvisibility=hidden -fvisibility-inlines-hidden';
[defaults, status] = mkoctfile('-p', 'CXXFLAGS');
if status ~= 0
  error('stackwarp_build: mkoctfile -p CXXFLAGS failed');
end
previous = getenv('CXXFLAGS');
setenv('CXXFLAGS', [strtrim(defaults) ' ' ours]);
% Octave for Windows compiles with MinGW-w64.
if ispc()
  setenv('CXXFLAGS', [getenv('CXXFLAGS') ' ' unaligned_vector_moves(true)]);
end
adapter = [sources_in(fullfile(root, 'host', 'octave')), sources_in(fullfile(root, 'host', 'octave_shared'))];
adapter = [{['-I' fullfile(root, 'host', 'octave_shared')]}, adapter];
% The plug-in's calls of mxGetPr go to the adapter's, which names the
% function when Octave has no memory to expand an input; a linker without
% --wrap (macOS) calls Octave's as it is.
if ismac()
  adapter = adapter(cellfun(@isempty, strfind(adapter, 'octave_mex_data.cpp')));
else
  adapter{end + 1} = '-Wl,--wrap=mxGetPr';
end
try
  mex(arguments{:}, adapter{:}, '-o', fullfile(folder, [name '.mex']));
catch failure
  restore_cxxflags(previous);
  rethrow(failure);
end
restore_cxxflags(previous);
end

function restore_cxxflags(previous)
if isempty(previous)
  unsetenv('CXXFLAGS');
else
  setenv('CXXFLAGS', previous);
end
end

function build_in_matlab(name, arguments, folder)
% MATLAB's mex with the C API of 32-bit sizes, -compatibleArrayDims (our
% host/mex_host.h names its _700 operations itself; the option makes the
% version function that mex adds report that API), and the compiler's
% options for C++17 without contraction: MSVC takes them in COMPFLAGS, the
% others in CXXFLAGS.
compiler = mex.getCompilerConfigurations('C++', 'Selected');
if isempty(compiler)
  error('stackwarp_build: mex has no C++ compiler set up; run mex -setup C++ first');
end
if ispc && strncmpi(compiler.ShortName, 'MSVC', 4)
  options = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
elseif ispc && strncmpi(compiler.ShortName, 'mingw', 5)
  options = {['CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off ' unaligned_vector_moves(false)]};
else
  options = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off'};
end
mex('-compatibleArrayDims', options{:}, arguments{:}, '-outdir', folder, '-output', name);
end

function option = unaligned_vector_moves(in_octave)
% MinGW-w64's GCC, unless patched, spills AVX registers with 32- and 64-byte
% aligned moves to a stack that Win64 aligns to 16 bytes only (GCC bug
% 54412), which faults. The assembler of binutils 2.38 and later makes every
% aligned vector move unaligned; an older one refuses the option, so a
% trial compile decides. In Octave CXXFLAGS holds the build's flags already.
option = '-Wa,-muse-unaligned-vector-move';
folder = tempname();
mkdir(folder);
probe = fullfile(folder, 'probe.cpp');
file = fopen(probe, 'w');
fprintf(file, 'int stackwarp_probe = 0;\n');
fclose(file);
flags = getenv('CXXFLAGS');
try
  if in_octave
    setenv('CXXFLAGS', [flags ' ' option]);
    [~, status] = mkoctfile('-c', probe, '-o', fullfile(folder, 'probe.o'));
  else
    arguments = {'-c', ['CXXFLAGS=$CXXFLAGS ' option], probe, '-outdir', folder};
    evalc('mex(arguments{:})');
    status = 0;
  end
catch
  status = 1;
end
if in_octave
  setenv('CXXFLAGS', flags);
end
delete(fullfile(folder, '*'));
rmdir(folder);
if status ~= 0
  option = '';
  warning('stackwarp_build: this MinGW assembler cannot make aligned vector moves unaligned (binutils 2.38 or later can): with a GCC that aligns its AVX stack spills, the plug-ins can fault on Windows');
end
end
