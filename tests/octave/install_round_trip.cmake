# cmake -DBUILD_DIR=... -DPREFIX=... -DFOLDER=stackwarp -DPLUGINS=a;b -DOCTAVE_CLI=... -P install_round_trip.cmake
#
# Installs the build into a scratch PREFIX, checks that PREFIX/FOLDER holds
# exactly each plug-in's .oct and help file and the self-test, and
# PREFIX/FOLDER/mex each plug-in's .mex and help file, and runs each help
# file's %! tests in a fresh octave-cli against the installed plug-ins of each
# folder (after addpath, as a user would), then the installed self-test. Run
# from tests/octave, where run_octave_tests.m lives.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} COMMAND_ERROR_IS_FATAL ANY)

foreach(kind oct mex)
  if(kind STREQUAL "oct")
    set(folder ${PREFIX}/${FOLDER})
    set(expected mex stackwarp_selftest.m)
  else()
    set(folder ${PREFIX}/${FOLDER}/mex)
    set(expected "")
  endif()
  foreach(plugin IN LISTS PLUGINS)
    list(APPEND expected ${plugin}.m ${plugin}.${kind})
  endforeach()
  list(SORT expected)
  file(GLOB installed RELATIVE ${folder} ${folder}/*)
  list(SORT installed)
  if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "${folder} holds '${installed}', expected '${expected}'")
  endif()

  foreach(plugin IN LISTS PLUGINS)
    execute_process(COMMAND ${OCTAVE_CLI} --no-gui --norc --no-history --quiet
                            --eval "exit(run_octave_tests('${folder}', '${plugin}'))"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "the %! tests of the installed ${plugin}.${kind} failed")
    endif()
  endforeach()
endforeach()
# The self-test installed beside the native plug-ins passes there, run from
# elsewhere after the one addpath that the README gives.
execute_process(COMMAND ${OCTAVE_CLI} --no-gui --norc --no-history --quiet
                        --eval "addpath('${PREFIX}/${FOLDER}'); [passed, failed] = stackwarp_selftest(); exit(failed > 0 || passed == 0)"
                WORKING_DIRECTORY ${PREFIX} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "stackwarp_selftest failed on the installed plug-ins")
endif()
file(REMOVE_RECURSE ${PREFIX})
