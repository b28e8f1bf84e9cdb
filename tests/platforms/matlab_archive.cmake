# The archive for MATLAB users without a compiler (target matlab_archive,
# `make dist`): bilistack and driftmap as .mexa64 files for Linux x86-64,
# built with `cmake --preset matlab` against the stand-in installation, and
# as .mexw64 files for Windows x86-64, built with MinGW-w64 in a tree of
# preset windows; with their help files, stackwarp_selftest.m, the licence
# and a short text on installing. Included by this folder's CMakeLists.txt
# once the stand-in installation (`stand_in`) is laid out.
#
# The tests check the archive itself: its file list and the text files'
# contents, each .mexa64 in it as the MATLAB build's are checked (exports,
# imports, the entry points' tests through the stand-in libmx and libmex),
# and each .mexw64 as the Windows build's are, under Wine.
find_program(STACKWARP_ZIP zip REQUIRED)
find_program(STACKWARP_UNZIP unzip REQUIRED)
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

add_test(NAME archive.make COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target matlab_archive)
# One build of this tree at a time: the package's test builds in it too.
set_tests_properties(archive.make PROPERTIES FIXTURES_SETUP stackwarp_matlab_archive RESOURCE_LOCK stackwarp_build_tree
                                             LABELS platforms TIMEOUT 900)

set(unpacked ${CMAKE_CURRENT_BINARY_DIR}/matlab-archive-unpacked)
add_test(NAME archive.contents
         COMMAND ${CMAKE_COMMAND} -DARCHIVE=${STACKWARP_MATLAB_ARCHIVE} -DUNZIP=${STACKWARP_UNZIP} -DOUTPUT_DIR=${unpacked}
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPLUGINS=${archive_plugins}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_matlab_archive.cmake)
set_tests_properties(archive.contents PROPERTIES FIXTURES_REQUIRED stackwarp_matlab_archive
                                                 FIXTURES_SETUP stackwarp_matlab_archive_files LABELS platforms)
stackwarp_add_loaded_plugin_tests(PREFIX archive.linux FILES ${unpacked}/stackwarp/<plugin>.mexa64
                                  FIXTURES stackwarp_matlab_archive_files)

# The archive's folder first on Octave's path, in place of an Octave build:
# its help files say what the folder is, and the self-test too.
if(STACKWARP_OCTAVE)
  list(JOIN STACKWARP_PLUGINS "', '" archive_plugin_names)
  add_test(NAME archive.octave
           COMMAND ${STACKWARP_OCTAVE_CLI} ${STACKWARP_OCTAVE_FLAGS}
                   --eval "exit(archive_in_octave_check('${unpacked}/stackwarp', '${archive_plugin_names}'))"
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(archive.octave PROPERTIES FIXTURES_REQUIRED stackwarp_matlab_archive_files
                                                 LABELS "platforms;octave" TIMEOUT 300)
endif()

# The Windows programs that load a .mexw64, from the archive's Windows tree.
set(windows_tree ${archive_work}/windows)
set(windows_programs ${STACKWARP_PLUGINS})
list(TRANSFORM windows_programs APPEND _loaded_entry_tests)
add_test(NAME archive.windows.programs COMMAND ${CMAKE_COMMAND} --build ${windows_tree} -j 4 --target ${windows_programs})
set_tests_properties(archive.windows.programs PROPERTIES FIXTURES_REQUIRED stackwarp_matlab_archive
                     FIXTURES_SETUP stackwarp_matlab_archive_windows LABELS platforms TIMEOUT 900)
stackwarp_add_loaded_plugin_tests(PREFIX archive.windows FILES ${unpacked}/stackwarp/<plugin>.mexw64
                                  PROGRAMS ${windows_tree}/bin
                                  LAUNCHER ${PROJECT_SOURCE_DIR}/tools/run-under-wine.sh ${windows_tree}/wine-prefix
                                  FIXTURES stackwarp_matlab_archive_files stackwarp_matlab_archive_windows)
