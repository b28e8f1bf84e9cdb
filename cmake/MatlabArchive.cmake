# The archive for MATLAB users without a compiler (target matlab_archive):
# bilistack and driftmap as .mexa64 files for Linux x86-64, built with
# `cmake --preset matlab` against the stand-in installation, and as .mexw64
# files for Windows x86-64, built with MinGW-w64 in a tree of preset
# windows; with their help files, stackwarp_selftest.m, the licence and a
# short text on installing (cmake/make_matlab_archive.cmake). Included once
# the stand-in installation (`stand_in`) is laid out: by the platform tests,
# which check the archive, and by the dist tree (`make dist`), which has no
# tests.
find_program(STACKWARP_ZIP zip REQUIRED)
set(archive_work ${CMAKE_BINARY_DIR}/matlab-archive)
set(STACKWARP_MATLAB_ARCHIVE ${CMAKE_BINARY_DIR}/stackwarp-${PROJECT_VERSION}-matlab.zip)
list(JOIN STACKWARP_PLUGINS "," archive_plugins)
add_custom_target(matlab_archive
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSTAND_IN=${stand_in} -DWORK_DIR=${archive_work}
          -DPLUGINS=${archive_plugins} -DVERSION=${PROJECT_VERSION} -DZIP=${STACKWARP_ZIP}
          -DOUTPUT=${STACKWARP_MATLAB_ARCHIVE} -P ${PROJECT_SOURCE_DIR}/cmake/make_matlab_archive.cmake
  COMMENT "The archive for MATLAB: ${STACKWARP_MATLAB_ARCHIVE}"
  VERBATIM)
add_dependencies(matlab_archive stackwarp_stand_in_mx stackwarp_stand_in_mex)
