# Builds the digest program and the kernels with one compiler's own defaults
# and the given flags (none of this project's), runs it and fails unless it
# prints the expected digest.
#
# cmake -DCOMPILER=g++ "-DFLAGS=-O2;-march=haswell" "-DSOURCES=a.cpp;b.cpp" "-DINCLUDES=dir;dir"
#       -DOUTPUT=program -DEXPECTED=hex [-DEMULATOR=qemu-aarch64;-L;root] -P build_with_compiler_defaults.cmake
#
# With EMULATOR the program is another CPU's (a cross compiler's), run under
# that emulator.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/script_arguments.cmake)
stackwarp_require_arguments(COMPILER SOURCES INCLUDES OUTPUT EXPECTED)

# FMA code needs a CPU with FMA; without one there is nothing to show.
# (Every AArch64 CPU, and so qemu's, has it.)
if(EXISTS /proc/cpuinfo AND NOT EMULATOR)
  file(STRINGS /proc/cpuinfo cpu_flags REGEX "^flags" LIMIT_COUNT 1)
  if(NOT cpu_flags MATCHES " avx2( |$)" OR NOT cpu_flags MATCHES " fma( |$)")
    message(FATAL_ERROR "This CPU has no AVX2 and FMA: skipped")
  endif()
endif()

list(TRANSFORM INCLUDES PREPEND -I)
execute_process(COMMAND ${COMPILER} ${FLAGS} ${INCLUDES} ${SOURCES} -o ${OUTPUT}
                RESULT_VARIABLE result COMMAND_ECHO STDOUT)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The build failed (${result})")
endif()
execute_process(COMMAND ${EMULATOR} ${OUTPUT} --expect ${EXPECTED} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Built with ${COMPILER} ${FLAGS}, the kernels give other bits")
endif()
