# The functions that build the kernels and the plug-ins: stackwarp_add_plugin
# builds one plug-in for every enabled host through one function per kind of
# plug-in (.mex for Octave, native .oct, MATLAB), each of which places the
# plug-in with its help file (stackwarp_plugin_file) and installs the pair
# (stackwarp_install_plugin).

set(STACKWARP_OCT_DIR ${CMAKE_BINARY_DIR}/oct CACHE PATH "Where the built native plug-ins and their help files go")

# stackwarp_plugin_file(TARGET target NAME name SUFFIX .ext HELP file.m DIR dir)
#
# Makes the module target the plug-in file name.ext in dir, with its help
# file copied beside it at build time (target <target>_help), where Octave's
# help and test find it.
function(stackwarp_plugin_file)
  cmake_parse_arguments(FILE "" "TARGET;NAME;SUFFIX;HELP;DIR" "" ${ARGN})
  set_target_properties(${FILE_TARGET} PROPERTIES OUTPUT_NAME ${FILE_NAME} PREFIX "" SUFFIX ${FILE_SUFFIX}
                                                  LIBRARY_OUTPUT_DIRECTORY ${FILE_DIR})
  get_filename_component(help_name ${FILE_HELP} NAME)
  add_custom_command(OUTPUT ${FILE_DIR}/${help_name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${FILE_HELP} ${FILE_DIR}/${help_name}
                     DEPENDS ${FILE_HELP} VERBATIM)
  add_custom_target(${FILE_TARGET}_help ALL DEPENDS ${FILE_DIR}/${help_name})
endfunction()

# stackwarp_install_plugin(target file.m destination): the plug-in and its
# help file, side by side.
function(stackwarp_install_plugin target help destination)
  install(TARGETS ${target} LIBRARY DESTINATION ${destination})
  install(FILES ${help} DESTINATION ${destination})
endfunction()

# stackwarp_add_kernel(NAME SOURCES src...)
#
# Builds a plug-in's numeric kernel as the static library NAME. A kernel
# knows nothing of the host: it sees the shared numeric helpers of common/
# and its own folder, never the host's declarations, so an include of
# mex_host.h in a kernel source fails to compile. The plug-in, the tests and
# the benchmarks link it.
function(stackwarp_add_kernel name)
  cmake_parse_arguments(KERNEL "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${KERNEL_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC stackwarp_common)
  # A kernel throws nothing and calls nothing that throws. Built without
  # exception tables it needs no unwinder, which a plug-in that carries its
  # own C++ runtime (the MATLAB build) would otherwise take in, and with it
  # a newer glibc.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${name} PRIVATE -fno-exceptions)
  endif()
  stackwarp_emulate_avx512(${KERNEL_SOURCES})
  # For the Octave package, which compiles every source itself.
  set(kernel_files ${KERNEL_SOURCES})
  list(TRANSFORM kernel_files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  set_property(GLOBAL PROPERTY STACKWARP_KERNEL_${name}_SOURCES ${kernel_files})
endfunction()

# stackwarp_add_mex_plugin(NAME HELP file.m OUTPUT_DIR dir [NO_INSTALL])
#
# Builds plug-in NAME as a .mex file for Octave's MEX layer, NAME.mex in
# OUTPUT_DIR, from its entry point's objects (target NAME_objects) and the
# adapter of host/octave, with its help file beside it. Installed into a
# folder of its own below the native plug-ins.
function(stackwarp_add_mex_plugin name)
  cmake_parse_arguments(MEX "NO_INSTALL" "HELP;OUTPUT_DIR" "" ${ARGN})
  add_library(${name}_octave MODULE)
  target_link_libraries(${name}_octave PRIVATE ${name}_objects stackwarp_octave_host)
  stackwarp_plugin_file(TARGET ${name}_octave NAME ${name} SUFFIX .mex HELP ${MEX_HELP} DIR ${MEX_OUTPUT_DIR})
  if(NOT MEX_NO_INSTALL)
    stackwarp_install_plugin(${name}_octave ${MEX_HELP} ${STACKWARP_INSTALL_DIR}/mex)
  endif()
endfunction()

# stackwarp_add_octave_native_plugin(NAME HELP file.m OUTPUT_DIR dir [NO_INSTALL])
#
# Builds plug-in NAME as a native Octave function, NAME.oct in OUTPUT_DIR,
# from its entry point's objects (target NAME_objects) and the native host of
# host/octave_native. Its help text is made from the help file at build time,
# and the help file goes beside it for its %! tests.
function(stackwarp_add_octave_native_plugin name)
  cmake_parse_arguments(NATIVE "NO_INSTALL" "HELP;OUTPUT_DIR" "" ${ARGN})
  set(help_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_native_help)
  add_custom_command(OUTPUT ${help_dir}/plugin_help.h
                     COMMAND ${CMAKE_COMMAND} -DHELP=${NATIVE_HELP} -DOUTPUT=${help_dir}/plugin_help.h
                             -P ${PROJECT_SOURCE_DIR}/cmake/octave_help_header.cmake
                     DEPENDS ${NATIVE_HELP} ${PROJECT_SOURCE_DIR}/cmake/octave_help_header.cmake
                     COMMENT "Making the help text of ${name}.oct" VERBATIM)

  include(${PROJECT_SOURCE_DIR}/host/octave_host_files.cmake)
  add_library(${name}_native MODULE ${PROJECT_SOURCE_DIR}/host/${STACKWARP_OCTAVE_NATIVE_ENTRY} ${help_dir}/plugin_help.h)
  target_compile_definitions(${name}_native PRIVATE STACKWARP_PLUGIN_NAME=${name})
  target_include_directories(${name}_native PRIVATE ${help_dir})
  target_link_libraries(${name}_native PRIVATE ${name}_objects stackwarp_octave_native_host)
  stackwarp_plugin_file(TARGET ${name}_native NAME ${name} SUFFIX .oct HELP ${NATIVE_HELP} DIR ${NATIVE_OUTPUT_DIR})
  if(NOT WIN32 AND NOT APPLE)
    # ELF linkers: only the installer function leaves the plug-in.
    set(exports ${PROJECT_SOURCE_DIR}/host/${STACKWARP_OCTAVE_NATIVE_EXPORTS})
    target_link_options(${name}_native PRIVATE LINKER:--version-script=${exports})
    set_target_properties(${name}_native PROPERTIES LINK_DEPENDS ${exports})
  endif()
  if(NOT NATIVE_NO_INSTALL)
    # The native plug-ins are what an Octave user installs.
    stackwarp_install_plugin(${name}_native ${NATIVE_HELP} ${STACKWARP_INSTALL_DIR})
  endif()
endfunction()

# stackwarp_add_matlab_plugin(NAME SOURCES src... KERNEL kernel HELP file.m)
#
# Builds plug-in NAME as a MATLAB MEX file through FindMatlab's
# matlab_add_mex, from its entry point's sources and its kernel library.
# MATLAB's libmx and libmex export the _700 operations themselves.
function(stackwarp_add_matlab_plugin name)
  cmake_parse_arguments(MATLAB "" "HELP;KERNEL" "SOURCES" ${ARGN})
  matlab_add_mex(NAME ${name}_matlab MODULE SRC ${MATLAB_SOURCES} OUTPUT_NAME ${name} R2017b)
  target_link_libraries(${name}_matlab ${MATLAB_KERNEL} stackwarp_host_interface)
  # The plug-ins take 32-bit sizes (the _700 operations): the API of mex
  # -compatibleArrayDims, whose macro makes MATLAB's version source report it.
  target_compile_definitions(${name}_matlab PRIVATE MX_COMPAT_32)
  # MATLAB loads its own C++ runtime, of its own version: the plug-in
  # carries ours inside instead of needing libstdc++ and libgcc_s.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
    target_link_options(${name}_matlab PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  # MATLAB has its libmx and libmex loaded before any MEX file: a search path
  # would only carry the building machine's folders to the user's.
  set_target_properties(${name}_matlab PROPERTIES SKIP_BUILD_RPATH ON)
  stackwarp_install_plugin(${name}_matlab ${MATLAB_HELP} ${STACKWARP_INSTALL_DIR}/matlab)
endfunction()

# stackwarp_add_plugin(NAME SOURCES src... KERNEL kernel HELP file.m)
#
# Builds plug-in NAME from its entry point's sources and its kernel library
# for each host that is enabled: a .mex and a native .oct for Octave, and a
# MATLAB MEX file. The entry point's objects are also the target
# NAME_objects, which the tests link. Each plug-in is also recorded, with its
# sources (the kernel's too), headers and help file, for the Octave package
# (cmake/OctavePackage.cmake).
function(stackwarp_add_plugin name)
  cmake_parse_arguments(PLUGIN "" "HELP;KERNEL" "SOURCES" ${ARGN})
  get_filename_component(PLUGIN_HELP ${PLUGIN_HELP} ABSOLUTE)

  get_property(kernel_files GLOBAL PROPERTY STACKWARP_KERNEL_${PLUGIN_KERNEL}_SOURCES)
  set(plugin_files ${PLUGIN_HELP} ${PLUGIN_SOURCES})
  list(TRANSFORM plugin_files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  list(APPEND plugin_files ${kernel_files})
  file(GLOB plugin_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(POP_FRONT plugin_files plugin_help)
  set_property(GLOBAL PROPERTY STACKWARP_PLUGIN_${name}_SOURCES ${plugin_files})
  set_property(GLOBAL PROPERTY STACKWARP_PLUGIN_${name}_HEADERS ${plugin_headers})
  set_property(GLOBAL PROPERTY STACKWARP_PLUGIN_${name}_HELP ${plugin_help})

  add_library(${name}_objects OBJECT ${PLUGIN_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC ${PLUGIN_KERNEL} stackwarp_host_interface)

  if(STACKWARP_OCTAVE)
    stackwarp_add_mex_plugin(${name} HELP ${PLUGIN_HELP} OUTPUT_DIR ${STACKWARP_MEX_DIR})
    stackwarp_add_octave_native_plugin(${name} HELP ${PLUGIN_HELP} OUTPUT_DIR ${STACKWARP_OCT_DIR})
  endif()
  if(STACKWARP_MATLAB)
    stackwarp_add_matlab_plugin(${name} SOURCES ${PLUGIN_SOURCES} KERNEL ${PLUGIN_KERNEL} HELP ${PLUGIN_HELP})
  endif()
endfunction()
