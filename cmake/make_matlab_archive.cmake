# cmake -DSOURCE_DIR=src -DSTAND_IN=matlab-root -DWORK_DIR=dir -DPLUGINS=a,b -DVERSION=v -DZIP=zip
#       -DOUTPUT=stackwarp-<version>-matlab.zip [-DJOBS=n] -P make_matlab_archive.cmake
#
# Builds the plug-ins for MATLAB on Linux x86-64 (preset matlab, against the
# MATLAB installation STAND_IN) in WORK_DIR/linux and on Windows x86-64
# (the .mexw64 targets of preset windows, MinGW-w64) in WORK_DIR/windows,
# stages them in WORK_DIR/stage/stackwarp with their help files, the
# self-test, the licence and README.txt, and zips that folder into OUTPUT.
# Each help file there is a function: the source's help text, then the body
# of matlab-archive/plugin_function.m.in, which runs only where none of the
# folder's MEX files fits the host (in Octave, for one) and says so.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/script_arguments.cmake)
stackwarp_require_arguments(SOURCE_DIR STAND_IN WORK_DIR PLUGINS VERSION ZIP OUTPUT)
if(NOT DEFINED JOBS)
  set(JOBS 4)
endif()
string(REPLACE "," ";" PLUGINS "${PLUGINS}")
set(build_script ${SOURCE_DIR}/tests/platforms/configure_and_build.cmake)
# The builds below run with JOBS jobs of their own, outside the job slots of
# a make that may have started this script.
set(own_jobs ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS ${CMAKE_COMMAND})

message(STATUS "stackwarp: building the .mexa64 files (Linux x86-64) in ${WORK_DIR}/linux")
execute_process(COMMAND ${own_jobs} -DSOURCE_DIR=${SOURCE_DIR} -DPRESET=matlab -DBINARY_DIR=${WORK_DIR}/linux
                        "-DSETTINGS=-DMatlab_ROOT_DIR=${STAND_IN};--fresh" -DJOBS=${JOBS} -P ${build_script}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(mexw64_targets ${PLUGINS})
list(TRANSFORM mexw64_targets APPEND _mexw64)
message(STATUS "stackwarp: building the .mexw64 files (Windows x86-64, MinGW-w64) in ${WORK_DIR}/windows")
execute_process(COMMAND ${own_jobs} -DSOURCE_DIR=${SOURCE_DIR} -DPRESET=windows -DBINARY_DIR=${WORK_DIR}/windows
                        "-DTARGETS=${mexw64_targets}" -DJOBS=${JOBS} -P ${build_script}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(stage ${WORK_DIR}/stage)
set(folder stackwarp)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${folder})
set(files)
file(READ ${SOURCE_DIR}/matlab-archive/plugin_function.m.in function_body)
foreach(plugin IN LISTS PLUGINS)
  file(COPY ${WORK_DIR}/linux/${plugin}/${plugin}.mexa64 ${WORK_DIR}/windows/mexw64/${plugin}.mexw64
       DESTINATION ${stage}/${folder})
  # The help text is read as it stands: configure_file would take an @ in it
  # for a variable.
  file(READ ${SOURCE_DIR}/${plugin}/${plugin}.m help)
  string(REPLACE "@PLUGIN@" ${plugin} body "${function_body}")
  string(REPLACE "@VERSION@" ${VERSION} body "${body}")
  file(WRITE ${stage}/${folder}/${plugin}.m "function varargout = ${plugin}(varargin)\n${help}\n${body}")
  list(APPEND files ${folder}/${plugin}.m ${folder}/${plugin}.mexa64 ${folder}/${plugin}.mexw64)
endforeach()
file(COPY ${SOURCE_DIR}/stackwarp_selftest.m ${SOURCE_DIR}/COPYING DESTINATION ${stage}/${folder})
set(STACKWARP_VERSION ${VERSION})
configure_file(${SOURCE_DIR}/matlab-archive/README.txt.in ${stage}/${folder}/README.txt @ONLY)
list(APPEND files ${folder}/stackwarp_selftest.m ${folder}/COPYING ${folder}/README.txt)
list(SORT files)

file(REMOVE ${OUTPUT})
# -X: no owners or extra timestamps; -D: no entries for folders.
execute_process(COMMAND ${ZIP} -q -X -D ${OUTPUT} ${files} WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "stackwarp: the archive for MATLAB is ${OUTPUT}")
