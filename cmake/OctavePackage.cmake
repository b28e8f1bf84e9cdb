# The Octave package: target octave_package makes
# ${CMAKE_BINARY_DIR}/stackwarp-<version>.tar.gz, which `pkg install` builds
# with mkoctfile and installs. It holds DESCRIPTION, COPYING and INDEX, src/
# with the sources of every plug-in recorded by stackwarp_add_plugin, the
# native host, each plug-in's help file and the help text made from it, and a
# Makefile that builds the native .oct plug-ins and puts each help file beside
# its .oct (inst/ is left empty).
#
# Included after every plug-in has been added.

set(STACKWARP_OCTAVE_PACKAGE ${CMAKE_BINARY_DIR}/stackwarp-${PROJECT_VERSION}.tar.gz)

file(GLOB package_common_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/common/*.h)
include(${PROJECT_SOURCE_DIR}/host/octave_host_files.cmake)
set(package_host_sources ${STACKWARP_OCTAVE_SHARED_SOURCES} ${STACKWARP_OCTAVE_NATIVE_SOURCES})
set(package_host_files mex_host.h formatted_message.h refusal.h ${package_host_sources} ${STACKWARP_OCTAVE_SHARED_HEADERS}
                       ${STACKWARP_OCTAVE_NATIVE_HEADERS} ${STACKWARP_OCTAVE_NATIVE_ENTRY}
                       ${STACKWARP_OCTAVE_NATIVE_EXPORTS})
list(TRANSFORM package_host_files PREPEND ${PROJECT_SOURCE_DIR}/host/)
list(APPEND package_host_files ${package_common_headers})
set(package_templates ${PROJECT_SOURCE_DIR}/octave-package/DESCRIPTION.in
                      ${PROJECT_SOURCE_DIR}/octave-package/Makefile.in ${PROJECT_SOURCE_DIR}/COPYING)

# What the packaging script needs, written once at configure time: lists
# survive a file better than a command line.
set(package_manifest ${CMAKE_BINARY_DIR}/octave-package/manifest.cmake)
string(CONCAT manifest_text "set(STACKWARP_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])\n"
                     "set(STACKWARP_VERSION [[${PROJECT_VERSION}]])\n"
                     "set(STACKWARP_PLUGINS [[${STACKWARP_PLUGINS}]])\n"
                     "set(STACKWARP_HOST_FILES [[${package_host_files}]])\n"
                     "set(STACKWARP_HOST_SOURCES [[${package_host_sources}]])\n"
                     "set(STACKWARP_HOST_ENTRY [[${STACKWARP_OCTAVE_NATIVE_ENTRY}]])\n"
                     "set(STACKWARP_HOST_EXPORTS [[${STACKWARP_OCTAVE_NATIVE_EXPORTS}]])\n")
set(package_depends ${package_host_files} ${package_templates} ${PROJECT_SOURCE_DIR}/host/octave_host_files.cmake)
foreach(plugin IN LISTS STACKWARP_PLUGINS)
  foreach(kind SOURCES HEADERS HELP)
    get_property(files GLOBAL PROPERTY STACKWARP_PLUGIN_${plugin}_${kind})
    string(APPEND manifest_text "set(STACKWARP_PLUGIN_${plugin}_${kind} [[${files}]])\n")
    list(APPEND package_depends ${files})
  endforeach()
endforeach()
file(CONFIGURE OUTPUT ${package_manifest} CONTENT "${manifest_text}" @ONLY)

add_custom_command(
  OUTPUT ${STACKWARP_OCTAVE_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${package_manifest} -DWORK_DIR=${CMAKE_BINARY_DIR}/octave-package
          -DOUTPUT=${STACKWARP_OCTAVE_PACKAGE} -P ${PROJECT_SOURCE_DIR}/cmake/make_octave_package.cmake
  DEPENDS ${package_depends} ${package_manifest} ${PROJECT_SOURCE_DIR}/cmake/make_octave_package.cmake
          ${PROJECT_SOURCE_DIR}/cmake/octave_help_header.cmake
  COMMENT "Making the Octave package stackwarp-${PROJECT_VERSION}.tar.gz"
  VERBATIM)
add_custom_target(octave_package DEPENDS ${STACKWARP_OCTAVE_PACKAGE})
