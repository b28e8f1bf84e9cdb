# Checks that a Windows x86-64 binary holds no 32- or 64-byte aligned vector
# move to or from a stack slot (an address from %rsp or %rbp). Win64 aligns
# the stack to 16 bytes only, so such a move (vmovapd, vmovaps, vmovdqa,
# vmovdqa32, vmovdqa64 of a ymm or zmm register) faults wherever the slot is
# not aligned: GCC without a fix for its bug 54412 emits them for AVX spills.
# The 16-byte forms of xmm registers are safe there.
#
# cmake -DFILE=file.mexw64 -DOBJDUMP=x86_64-w64-mingw32-objdump -P check_stack_vector_moves.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/script_arguments.cmake)
stackwarp_require_arguments(FILE OBJDUMP)
get_filename_component(file_name ${FILE} NAME)

execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${FILE} OUTPUT_VARIABLE code RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT code MATCHES "\tvmov")
  message(FATAL_ERROR "${OBJDUMP} could not disassemble ${FILE}, or it holds no AVX code to check")
endif()
string(REGEX MATCHALL "[^\n]*\t(vmovap[sd]|vmovdqa|vmovdqa32|vmovdqa64) [^\n]*" aligned_moves "${code}")
set(on_stack)
foreach(line IN LISTS aligned_moves)
  if(line MATCHES "%[yz]mm[0-9]" AND line MATCHES "\\(%r[sb]p[,)]")
    string(STRIP "${line}" line)
    list(APPEND on_stack "${line}")
  endif()
endforeach()
list(LENGTH aligned_moves n_aligned)
list(LENGTH on_stack n_on_stack)
message("${file_name}: ${n_aligned} aligned vector moves, ${n_on_stack} of them 32 or 64 bytes wide on the stack")
if(on_stack)
  list(JOIN on_stack "\n  " text)
  message(FATAL_ERROR "${file_name} moves ymm or zmm registers to or from stack slots with aligned moves, "
                      "which fault on Windows' 16-byte aligned stack:\n  ${text}")
endif()
