# The stand-in MATLAB: libmx and libmex built from the in-process test host,
# and, on Linux, an installation laid out around them that FindMatlab and
# matlab_add_mex take for MATLAB's. The platform tests build against it, and
# so does the archive for MATLAB (`make dist`, which needs no test).

# stackwarp_add_stand_in_libraries(DIR dir)
#
# The host's libmx and libmex as targets stackwarp_stand_in_mx and
# stackwarp_stand_in_mex, built into DIR (also STACKWARP_STAND_IN_LIBRARIES
# afterwards). libmx is the in-process test host; libmex hands mexErrMsgTxt
# over to it. The Linux libmx exports what libmx.map names; the Windows one
# every symbol of its own, not the static runtime's, so that a plug-in
# links against its import library as against MATLAB's.
function(stackwarp_add_stand_in_libraries)
  cmake_parse_arguments(STAND_IN "" "DIR" "" ${ARGN})
  set(sources ${PROJECT_SOURCE_DIR}/tests/platforms/matlab_stand_in)
  add_library(stackwarp_stand_in_mx SHARED ${PROJECT_SOURCE_DIR}/tests/test_host/test_host.cpp
                                           ${sources}/libmx_hand_over.cpp)
  target_include_directories(stackwarp_stand_in_mx PUBLIC ${PROJECT_SOURCE_DIR}/tests/test_host)
  target_link_libraries(stackwarp_stand_in_mx PUBLIC stackwarp_host_interface)
  # The marker that the test host's unfilled arrays hold (unwritten.h), and
  # a double's bits (common/bit_pattern.h, through double_bits.h).
  target_include_directories(stackwarp_stand_in_mx PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                                                           ${PROJECT_SOURCE_DIR}/common)
  add_library(stackwarp_stand_in_mex SHARED ${sources}/libmex.cpp)
  target_link_libraries(stackwarp_stand_in_mex PRIVATE stackwarp_stand_in_mx)
  set_target_properties(stackwarp_stand_in_mx PROPERTIES OUTPUT_NAME mx)
  set_target_properties(stackwarp_stand_in_mex PROPERTIES OUTPUT_NAME mex)
  set_target_properties(stackwarp_stand_in_mx stackwarp_stand_in_mex PROPERTIES
                        LIBRARY_OUTPUT_DIRECTORY ${STAND_IN_DIR} RUNTIME_OUTPUT_DIRECTORY ${STAND_IN_DIR})
  if(WIN32)
    target_link_options(stackwarp_stand_in_mx PRIVATE -Wl,--export-all-symbols
                        -Wl,--exclude-libs,libstdc++.a:libsupc++.a:libgcc.a:libgcc_eh.a:libwinpthread.a)
  else()
    target_link_options(stackwarp_stand_in_mx PRIVATE -Wl,--version-script=${sources}/libmx.map)
    set_target_properties(stackwarp_stand_in_mx PROPERTIES CXX_VISIBILITY_PRESET default
                          VISIBILITY_INLINES_HIDDEN OFF LINK_DEPENDS ${sources}/libmx.map)
  endif()
  set(STACKWARP_STAND_IN_LIBRARIES ${STAND_IN_DIR} PARENT_SCOPE)
endfunction()

# stackwarp_make_matlab_stand_in(DIR dir)
#
# Lays out the stand-in MATLAB installation in DIR, every file of it our own:
# the release in VersionInfo.xml, the MEX extension from bin/mexext, an
# empty mex.h, the API-version source and the export maps that
# matlab_add_mex uses, and libmx and libmex in bin/glnxa64.
function(stackwarp_make_matlab_stand_in)
  cmake_parse_arguments(STAND_IN "" "DIR" "" ${ARGN})
  set(sources ${PROJECT_SOURCE_DIR}/tests/platforms/matlab_stand_in)
  file(MAKE_DIRECTORY ${STAND_IN_DIR}/bin/glnxa64 ${STAND_IN_DIR}/extern/include ${STAND_IN_DIR}/extern/lib/glnxa64
                      ${STAND_IN_DIR}/extern/version)
  configure_file(${sources}/VersionInfo.xml ${STAND_IN_DIR}/VersionInfo.xml COPYONLY)
  file(COPY ${sources}/mexext DESTINATION ${STAND_IN_DIR}/bin
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  configure_file(${sources}/mex.h ${STAND_IN_DIR}/extern/include/mex.h COPYONLY)
  configure_file(${sources}/c_mexapi_version.c ${STAND_IN_DIR}/extern/version/c_mexapi_version.c COPYONLY)
  foreach(map mexFunction.map c_exportsmexfileversion.map)
    configure_file(${sources}/${map} ${STAND_IN_DIR}/extern/lib/glnxa64/${map} COPYONLY)
  endforeach()
  stackwarp_add_stand_in_libraries(DIR ${STAND_IN_DIR}/bin/glnxa64)
  set(STACKWARP_STAND_IN_LIBRARIES ${STACKWARP_STAND_IN_LIBRARIES} PARENT_SCOPE)
endfunction()
