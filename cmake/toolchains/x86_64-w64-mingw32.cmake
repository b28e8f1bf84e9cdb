# Windows x86-64 with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix); the
# programs run here under Wine (Debian's wine64), in a prefix of the build
# tree's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and DLL carries the MinGW runtime (libstdc++, libgcc,
# winpthread) inside, so that nothing but Windows' own DLLs and the host's
# need to lie beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# With MinGW, CMakeLists.txt passes the assembler -Wa,-muse-unaligned-vector-move
# where it takes it, against aligned AVX spills on Win64's 16-byte stack.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../tools/run-under-wine.sh ${CMAKE_BINARY_DIR}/wine-prefix)
