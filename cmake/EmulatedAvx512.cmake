# STACKWARP_EMULATED_AVX512: the tests' build of the kernels' AVX-512 code for
# CPUs without AVX-512. Each AVX-512 source (a file named *_avx512.cpp) is
# compiled unmodified for AVX2 and FMA, its intrinsics the portable forms of
# SIMDe (Debian's libsimde-dev) with our corrections
# (tests/emulated_avx512/include/), and the dispatch takes the AVX-512 paths
# wherever AVX2 and FMA run. Not for a release: the emulation is slow.
option(STACKWARP_EMULATED_AVX512 "Build the AVX-512 paths through SIMDe for AVX2 and FMA, and take them wherever those run (tests only)" OFF)

if(STACKWARP_EMULATED_AVX512)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    message(FATAL_ERROR "STACKWARP_EMULATED_AVX512 needs GCC on x86-64")
  endif()
  if(STACKWARP_BENCH)
    message(FATAL_ERROR "STACKWARP_EMULATED_AVX512 is for tests; the benchmarks would time the emulation")
  endif()
  find_path(STACKWARP_SIMDE_INCLUDE_DIR simde/x86/avx512.h)
  if(NOT STACKWARP_SIMDE_INCLUDE_DIR)
    message(FATAL_ERROR "The emulated AVX-512 build needs SIMDe (Debian: apt-get install libsimde-dev)")
  endif()
  target_compile_definitions(stackwarp_common INTERFACE STACKWARP_EMULATED_AVX512=1)
endif()

# stackwarp_use_emulated_intrinsics(source...): these sources find the
# emulation's <immintrin.h> before the compiler's. Called from the directory
# that builds them.
function(stackwarp_use_emulated_intrinsics)
  set(directories ${PROJECT_SOURCE_DIR}/tests/emulated_avx512/include)
  # A system folder (Debian's /usr/include) named with -I would come before
  # the C++ library's own wrappers of the C headers.
  if(NOT STACKWARP_SIMDE_INCLUDE_DIR IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    list(APPEND directories ${STACKWARP_SIMDE_INCLUDE_DIR})
  endif()
  set_property(SOURCE ${ARGN} APPEND PROPERTY INCLUDE_DIRECTORIES ${directories})
  # 512-bit vectors passed by value in a build without AVX-512: GCC's note
  # that their ABI differs from an AVX-512 build's, which nothing here mixes.
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Wno-psabi)
endfunction()

# stackwarp_emulate_avx512(source...): in the emulated build, the AVX-512
# sources among these (named *_avx512.cpp) take the emulated intrinsics.
function(stackwarp_emulate_avx512)
  if(NOT STACKWARP_EMULATED_AVX512)
    return()
  endif()
  foreach(source IN LISTS ARGN)
    if(source MATCHES "_avx512\\.cpp$")
      stackwarp_use_emulated_intrinsics(${source})
    endif()
  endforeach()
endfunction()
