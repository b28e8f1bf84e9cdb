# Checks the archive for MATLAB: it holds the folder stackwarp/ with, for
# each plug-in, its .mexa64, its .mexw64 and its help file, and the
# self-test, the licence and README.txt, nothing more; the self-test and the
# licence are those of the sources, and each help file is a function whose
# help is the source's help file, whole. Then unpacks it into OUTPUT_DIR for
# the tests of its MEX files.
#
# cmake -DARCHIVE=file.zip -DUNZIP=unzip -DOUTPUT_DIR=dir -DSOURCE_DIR=src -DPLUGINS=a,b
#       -P check_matlab_archive.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/script_arguments.cmake)
stackwarp_require_arguments(ARCHIVE UNZIP OUTPUT_DIR SOURCE_DIR PLUGINS)
string(REPLACE "," ";" PLUGINS "${PLUGINS}")

set(expected stackwarp/COPYING stackwarp/README.txt stackwarp/stackwarp_selftest.m)
set(from_sources stackwarp_selftest.m COPYING)
foreach(plugin IN LISTS PLUGINS)
  list(APPEND expected stackwarp/${plugin}.m stackwarp/${plugin}.mexa64 stackwarp/${plugin}.mexw64)
endforeach()
list(SORT expected)

execute_process(COMMAND ${UNZIP} -Z1 ${ARCHIVE} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${UNZIP} could not list ${ARCHIVE}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" listed "${listing}")
list(SORT listed)
message("${ARCHIVE} holds:\n  ${listing}")
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "The archive holds\n  ${listed}\nnot\n  ${expected}")
endif()

file(REMOVE_RECURSE ${OUTPUT_DIR})
execute_process(COMMAND ${UNZIP} -q ${ARCHIVE} -d ${OUTPUT_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${UNZIP} could not unpack ${ARCHIVE}")
endif()
foreach(file IN LISTS from_sources)
  get_filename_component(name ${file} NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${file} ${OUTPUT_DIR}/stackwarp/${name}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "stackwarp/${name} in the archive is not ${file} of the sources")
  endif()
endforeach()
foreach(plugin IN LISTS PLUGINS)
  file(READ ${SOURCE_DIR}/${plugin}/${plugin}.m help)
  file(READ ${OUTPUT_DIR}/stackwarp/${plugin}.m shipped)
  string(FIND "${shipped}" "function varargout = ${plugin}(varargin)\n${help}" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "stackwarp/${plugin}.m in the archive does not start with its function line and "
                        "${plugin}/${plugin}.m of the sources")
  endif()
endforeach()
file(READ ${OUTPUT_DIR}/stackwarp/README.txt readme)
foreach(step "addpath" "stackwarp_selftest")
  string(FIND "${readme}" "${step}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.txt of the archive does not say ${step}")
  endif()
endforeach()
