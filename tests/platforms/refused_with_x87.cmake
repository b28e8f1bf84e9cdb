# Compiles each kernel source for x87 arithmetic (-mfpmath=387), where double
# expressions are evaluated in extended precision, and fails unless every one
# of them is refused by the compile-time check of common/exact_arithmetic.h.
#
# cmake -DCOMPILER=g++ "-DSOURCES=a.cpp;b.cpp" "-DINCLUDES=dir;dir" -P refused_with_x87.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/script_arguments.cmake)
stackwarp_require_arguments(COMPILER SOURCES INCLUDES)

list(TRANSFORM INCLUDES PREPEND -I)
set(accepted)
foreach(source IN LISTS SOURCES)
  execute_process(COMMAND ${COMPILER} -std=gnu++17 -mfpmath=387 -fsyntax-only ${INCLUDES} ${source}
                  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  if(result EQUAL 0 OR NOT errors MATCHES "FLT_EVAL_METHOD 0")
    list(APPEND accepted ${source})
    message("${source}:\n${errors}")
  endif()
endforeach()
if(accepted)
  list(JOIN accepted "\n  " text)
  message(FATAL_ERROR "Built for x87 arithmetic without the compile-time refusal:\n  ${text}")
endif()
