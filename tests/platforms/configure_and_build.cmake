# Configures a build tree from one of the project's presets, with extra cache
# settings, and builds it, or only TARGETS: a test's own build of another
# configuration, or one of the archive's.
#
# cmake -DSOURCE_DIR=src -DPRESET=matlab -DBINARY_DIR=dir "-DSETTINGS=-DX=1;-DY=2" [-DJOBS=n]
#       ["-DTARGETS=a;b"] -P configure_and_build.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/script_arguments.cmake)
stackwarp_require_arguments(SOURCE_DIR PRESET BINARY_DIR)
if(NOT DEFINED JOBS)
  set(JOBS 4)
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --preset ${PRESET} -B ${BINARY_DIR} ${SETTINGS}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Configuring with preset ${PRESET} failed (${result})")
endif()
set(target_options)
if(TARGETS)
  set(target_options --target ${TARGETS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j ${JOBS} ${target_options} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Building with preset ${PRESET} failed (${result})")
endif()
