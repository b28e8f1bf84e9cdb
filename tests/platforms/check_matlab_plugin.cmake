# Checks what a MEX file built for MATLAB on Linux exports and imports.
#
# It must export mexFunction and the API-version function and nothing else;
# every symbol it imports must be a host operation of host/mex_host.h (the
# toolchain's start files add a few weak references, which may stay
# unresolved); and it may need no library but the host's libmx and libmex.
# It takes nothing from the C library, not even a versioned glibc symbol
# of the oldest version, so it loads whatever glibc the machine has; and
# MATLAB brings its own C++ runtime, so the plug-in carries ours inside.
# MATLAB has loaded libmx and libmex before it, so it carries no RPATH or
# RUNPATH: a folder of the building machine there, or an empty entry (the
# current folder), would be searched on the user's.
#
# cmake -DPLUGIN=file.mexa64 -DHOST_HEADER=host/mex_host.h -DREADELF=readelf -P check_matlab_plugin.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/script_arguments.cmake)
stackwarp_require_arguments(PLUGIN HOST_HEADER READELF)
get_filename_component(plugin_name ${PLUGIN} NAME)

include(${CMAKE_CURRENT_LIST_DIR}/host_operations.cmake)
stackwarp_host_operations(${HOST_HEADER} host_operations)

execute_process(COMMAND ${READELF} -W --dyn-syms ${PLUGIN} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${PLUGIN}")
endif()
execute_process(COMMAND ${READELF} -W -d ${PLUGIN} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${PLUGIN}")
endif()

set(failures)
set(exported)
set(imported)
# Weak references that may stay unresolved: the toolchain's start files make
# them, and the static C++ runtime's vtables refer to its pure-virtual handler
# (no call of ours reaches it).
set(weak_start_file_symbols __gmon_start__ _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable __cxa_finalize
                            __cxa_pure_virtual)
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  # Num: Value Size Type Bind Vis Ndx Name
  if(NOT line MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9]+ +([A-Z_]+) +([A-Z]+) +([A-Z]+) +([A-Z0-9]+) +([^ ]+)")
    continue()
  endif()
  set(bind ${CMAKE_MATCH_2})
  set(section ${CMAKE_MATCH_4})
  set(name ${CMAKE_MATCH_5})
  string(REGEX REPLACE " \\([0-9]+\\)$" "" name "${name}")
  # The version node after "@" or "@@", empty for an unversioned symbol.
  string(REGEX MATCH "@+.*$" version "${name}")
  string(REGEX REPLACE "^@+" "" version "${version}")
  string(REGEX REPLACE "@.*$" "" bare "${name}")
  if(section STREQUAL "ABS")
    continue()  # the version node of the export map
  elseif(section STREQUAL "UND")
    if(bare IN_LIST host_operations AND version STREQUAL "")
      list(APPEND imported ${bare})
    elseif(bind STREQUAL "WEAK" AND bare IN_LIST weak_start_file_symbols AND version STREQUAL "")
      continue()
    elseif(version MATCHES "^GLIBC_")
      list(APPEND failures "imports ${name}: a versioned glibc symbol, which an older glibc may lack")
    else()
      list(APPEND failures "imports ${name}, which is no host operation")
    endif()
  else()
    list(APPEND exported ${bare})
  endif()
endforeach()

list(SORT exported)
if(NOT exported STREQUAL "mexFunction;mexfilerequiredapiversion")
  list(APPEND failures "exports ${exported}, not mexFunction and mexfilerequiredapiversion alone")
endif()

string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed_lines "${dynamic}")
set(needed)
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" library "${line}")
  list(APPEND needed ${library})
  if(NOT library MATCHES "^(libmx|libmex)\\.so$")
    list(APPEND failures "needs ${library}")
  endif()
endforeach()

string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*" search_paths "${dynamic}")
foreach(line IN LISTS search_paths)
  list(APPEND failures "has a library search path: ${line}")
endforeach()

list(SORT imported)
message("${plugin_name} exports ${exported}")
message("${plugin_name} needs ${needed}")
message("${plugin_name} imports ${imported}")
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${plugin_name}:\n  ${text}")
endif()
