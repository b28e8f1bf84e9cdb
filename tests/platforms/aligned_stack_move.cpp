// What a MinGW-w64 GCC without a fix for its bug 54412 emits for an AVX
// spill: a 32-byte aligned store to a stack slot. Never called; built with
// the project's flags, its object must hold only the unaligned form
// (check_stack_vector_moves.cmake), as the assembler is told to make it.
void stackwarp_aligned_spill_fixture() {
  asm volatile("vmovapd %%ymm0, 32(%%rsp)\n\tvmovdqa64 64(%%rbp), %%zmm1" ::: "memory");
}
