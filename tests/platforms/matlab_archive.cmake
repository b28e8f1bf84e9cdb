# The archive for MATLAB users without a compiler (target matlab_archive,
# cmake/MatlabArchive.cmake), made in this tree and tested. Included by this
# folder's CMakeLists.txt once the stand-in installation (`stand_in`) is
# laid out.
#
# The tests check the archive itself: its file list and the text files'
# contents, each .mexa64 in it as the MATLAB build's are checked (exports,
# imports, the entry points' tests through the stand-in libmx and libmex),
# and each .mexw64 as the Windows build's are, under Wine.
include(${PROJECT_SOURCE_DIR}/cmake/MatlabArchive.cmake)
find_program(STACKWARP_UNZIP unzip REQUIRED)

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
  # Every .m file of the archive keeps to the syntax MATLAB shares with
  # Octave (tests/octave/check_matlab_subset.m): the help functions as
  # generated, and the self-test.
  set(archive_m_files ${STACKWARP_PLUGINS})
  list(TRANSFORM archive_m_files PREPEND "${unpacked}/stackwarp/")
  list(TRANSFORM archive_m_files APPEND ".m")
  list(APPEND archive_m_files ${unpacked}/stackwarp/stackwarp_selftest.m)
  list(JOIN archive_m_files "', '" archive_m_arguments)
  add_test(NAME archive.matlab_syntax
           COMMAND ${STACKWARP_OCTAVE_CLI} ${STACKWARP_OCTAVE_FLAGS}
                   --eval "exit(check_matlab_subset('${archive_m_arguments}'))"
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/octave)
  set_tests_properties(archive.matlab_syntax PROPERTIES FIXTURES_REQUIRED stackwarp_matlab_archive_files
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
