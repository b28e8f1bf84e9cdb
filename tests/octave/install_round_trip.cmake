# cmake -DBUILD_DIR=... -DPREFIX=... -DFOLDER=stackwarp -DPLUGINS=a;b -DOCTAVE_CLI=... -P install_round_trip.cmake
#
# Installs the build into a scratch PREFIX, checks that PREFIX/FOLDER holds
# exactly each plug-in's .mex and help file, and runs each help file's %!
# tests in a fresh octave-cli against the installed .mex (after addpath, as a
# user would). Run from tests/octave, where run_octave_tests.m lives.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} COMMAND_ERROR_IS_FATAL ANY)

set(expected "")
foreach(plugin IN LISTS PLUGINS)
  list(APPEND expected ${plugin}.m ${plugin}.mex)
endforeach()
list(SORT expected)
file(GLOB installed RELATIVE ${PREFIX}/${FOLDER} ${PREFIX}/${FOLDER}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "${PREFIX}/${FOLDER} holds '${installed}', expected '${expected}'")
endif()

foreach(plugin IN LISTS PLUGINS)
  execute_process(COMMAND ${OCTAVE_CLI} --no-gui --norc --no-history --quiet
                          --eval "exit(run_octave_tests('${PREFIX}/${FOLDER}', '${plugin}'))"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the %! tests of the installed ${plugin} failed")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
