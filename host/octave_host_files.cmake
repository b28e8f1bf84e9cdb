# The files of the two Octave hosts, relative to host/: what both share, the
# .mex adapter, and the native host of the .oct plug-ins. The one list of
# them, read by the build (host/CMakeLists.txt, cmake/StackwarpPlugin.cmake)
# and by the Octave package (OctavePackage.cmake), whose Makefile builds the
# native host from the same list.

# Raising a refusal, or a failed allocation, as Octave's error of the call,
# and the checks of a plug-in's requests: the same words from both hosts.
set(STACKWARP_OCTAVE_SHARED_SOURCES octave_shared/octave_error.cpp)
set(STACKWARP_OCTAVE_SHARED_HEADERS octave_shared/array_request_checks.h octave_shared/huge_pages.h
                                    octave_shared/octave_error.h)

# The adapter of the .mex plug-ins, on Octave's MEX API.
set(STACKWARP_OCTAVE_MEX_SOURCES octave/octave_host_adapter.cpp octave/octave_mex_bridge.cpp
                                 octave/octave_mex_data.cpp)

# The native host: every host operation on Octave's own arrays; the entry
# point, built once per plug-in; and the one symbol each plug-in exports.
set(STACKWARP_OCTAVE_NATIVE_SOURCES octave_native/native_host.cpp octave_native/native_octave.cpp)
set(STACKWARP_OCTAVE_NATIVE_HEADERS octave_native/native_call.h octave_native/native_entry.h)
set(STACKWARP_OCTAVE_NATIVE_ENTRY octave_native/plugin_entry.cpp)
set(STACKWARP_OCTAVE_NATIVE_EXPORTS octave_native/exports.map)
