# Checks what a .mexw64 DLL exports and imports: it must export mexFunction
# and the API-version function and nothing else, as a plug-in of MATLAB's
# own mex does; import from the host's libmx and libmex only the host
# operations of host/mex_host.h; and need no DLL but those two and
# Windows' own C runtime and system DLLs (the MinGW runtime is linked in).
#
# cmake -DPLUGIN=file.mexw64 -DHOST_HEADER=host/mex_host.h -DOBJDUMP=x86_64-w64-mingw32-objdump
#       -P check_windows_plugin.cmake
# or, in place of OBJDUMP, -DOBJDUMP_OUTPUT=file: what objdump -p printed for
# PLUGIN (the tests of the reading of each objdump's format).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/script_arguments.cmake)
stackwarp_require_arguments(PLUGIN HOST_HEADER)
get_filename_component(plugin_name ${PLUGIN} NAME)

if(DEFINED OBJDUMP_OUTPUT)
  file(READ ${OBJDUMP_OUTPUT} headers)
else()
  stackwarp_require_arguments(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${PLUGIN} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${PLUGIN}")
  endif()
endif()

set(failures)
# The export table's names, after "[Ordinal/Name Pointer] Table": up to
# binutils 2.40 "[   0] mexFunction" lines; from 2.44 on, after a line of
# column names, "[   0] +base[   1]  0000 mexFunction" (ordinal and hint).
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n([^[\n]*Name[^\n]*\n)?(([^\n]*\\[ *[0-9]+\\][^\n]*\n)*)"
       table "${headers}")
string(REGEX MATCHALL "[^\n]+" export_lines "${CMAKE_MATCH_2}")
set(exported)
foreach(line IN LISTS export_lines)
  if(line MATCHES "\\] +([0-9a-f]+ +)?([A-Za-z_][A-Za-z0-9_@]*) *$")
    list(APPEND exported ${CMAKE_MATCH_2})
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL "mexFunction;mexfilerequiredapiversion")
  list(APPEND failures "exports '${exported}', not mexFunction and mexfilerequiredapiversion alone")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/host_operations.cmake)
stackwarp_host_operations(${HOST_HEADER} host_operations)

# The import tables: a "DLL Name: X" line, then one line per function taken
# from X, up to a blank line: "vma hint name" up to binutils 2.40, from 2.44
# on "vma <none> hint name" (the ordinal, none for an import by name).
string(REPLACE "\n" ";" lines "${headers}")
set(needed)
set(dll "")
set(host_imports)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*DLL Name: *([^ \t]+)")
    set(dll ${CMAKE_MATCH_1})
    list(APPEND needed ${dll})
    string(TOLOWER "${dll}" lower)
    if(NOT lower MATCHES "^(libmx|libmex|kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
      list(APPEND failures "needs ${dll}")
    endif()
  elseif(line MATCHES "^[ \t]*$")
    set(dll "")
  elseif(dll AND lower MATCHES "^lib(mx|mex)\\.dll$"
         AND line MATCHES "^[ \t]*[0-9a-f]+[ \t]+(<none>[ \t]+)?[0-9a-f]+[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
    list(APPEND host_imports ${CMAKE_MATCH_2})
    if(NOT CMAKE_MATCH_2 IN_LIST host_operations)
      list(APPEND failures "imports ${CMAKE_MATCH_2} from ${dll}, which is no host operation")
    endif()
  endif()
endforeach()
if(NOT host_imports)
  list(APPEND failures "imports no host operation: the import tables were not read")
endif()

message("${plugin_name} exports ${exported}")
message("${plugin_name} needs ${needed}")
list(SORT host_imports)
message("${plugin_name} imports from libmx and libmex ${host_imports}")
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${plugin_name}:\n  ${text}")
endif()
