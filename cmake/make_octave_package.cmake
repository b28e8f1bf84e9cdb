# cmake -DMANIFEST=manifest.cmake -DWORK_DIR=dir -DOUTPUT=stackwarp-<version>.tar.gz -P make_octave_package.cmake
#
# Stages the Octave package in WORK_DIR/stackwarp-<version> and packs it into
# OUTPUT. Sources keep their folders under src/ (bilistack/,
# host/octave_native/, ...), so their includes resolve as in the CMake build; each plug-in's help
# text for its .oct is made from its help file into src/help/<plug-in>/.
include(${MANIFEST})

set(package stackwarp-${STACKWARP_VERSION})
set(stage ${WORK_DIR}/${package})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/src ${stage}/inst)

function(copy_source file)
  file(RELATIVE_PATH relative ${STACKWARP_SOURCE_DIR} ${file})
  get_filename_component(folder ${relative} DIRECTORY)
  file(COPY ${file} DESTINATION ${stage}/src/${folder})
endfunction()

foreach(file IN LISTS STACKWARP_HOST_FILES)
  copy_source(${file})
endforeach()

# The native host's objects and the files of each plug-in's entry, from the
# list in host/octave_host_files.cmake.
list(TRANSFORM STACKWARP_HOST_SOURCES REPLACE "\\.[^./]+$" ".o" OUTPUT_VARIABLE host_objects)
list(TRANSFORM host_objects PREPEND "host/")
list(JOIN host_objects " " STACKWARP_HOST_OBJECTS)
set(STACKWARP_HOST_EXPORTS "host/${STACKWARP_HOST_EXPORTS}")
get_filename_component(host_entry_dir host/${STACKWARP_HOST_ENTRY} DIRECTORY)

set(STACKWARP_PLUGIN_VARIABLES "PLUGINS =")
set(STACKWARP_PLUGIN_RULES "")
set(all_objects "")
set(index_entries "")
foreach(plugin IN LISTS STACKWARP_PLUGINS)
  set(objects "")
  foreach(file IN LISTS STACKWARP_PLUGIN_${plugin}_SOURCES STACKWARP_PLUGIN_${plugin}_HEADERS)
    copy_source(${file})
  endforeach()
  foreach(file IN LISTS STACKWARP_PLUGIN_${plugin}_SOURCES)
    file(RELATIVE_PATH relative ${STACKWARP_SOURCE_DIR} ${file})
    string(REGEX REPLACE "\\.[^./]+$" ".o" object ${relative})
    string(APPEND objects " ${object}")
  endforeach()
  # Under src/, not inst/: the package's Makefile puts it beside the .oct,
  # and only there (see Makefile.in).
  file(COPY ${STACKWARP_PLUGIN_${plugin}_HELP} DESTINATION ${stage}/src/help)
  execute_process(COMMAND ${CMAKE_COMMAND} -DHELP=${STACKWARP_PLUGIN_${plugin}_HELP}
                          -DOUTPUT=${stage}/src/help/${plugin}/plugin_help.h
                          -P ${CMAKE_CURRENT_LIST_DIR}/octave_help_header.cmake COMMAND_ERROR_IS_FATAL ANY)

  string(APPEND STACKWARP_PLUGIN_VARIABLES " ${plugin}")
  string(APPEND all_objects "${plugin}_OBJECTS =${objects}\n")
  string(APPEND STACKWARP_PLUGIN_RULES
         "${plugin}.oct: $(${plugin}_OBJECTS) help/${plugin}/plugin_entry.o $(HOST_OBJECTS)\n"
         "\t$(MKOCTFILE) -o $@ $^ $(EXPORTS)\n\n"
         "help/${plugin}/plugin_entry.o: host/${STACKWARP_HOST_ENTRY} help/${plugin}/plugin_help.h $(HEADERS)\n"
         "\t$(MKOCTFILE) -DSTACKWARP_PLUGIN_NAME=${plugin} -Ihelp/${plugin} -I${host_entry_dir} -c $< -o $@\n\n")
  string(APPEND index_entries " ${plugin}\n")
endforeach()
list(TRANSFORM STACKWARP_PLUGINS PREPEND "$(" OUTPUT_VARIABLE object_lists)
list(TRANSFORM object_lists APPEND "_OBJECTS)")
list(JOIN object_lists " " object_lists)
string(APPEND STACKWARP_PLUGIN_VARIABLES "\n${all_objects}PLUGIN_OBJECTS = ${object_lists}\n")

string(STRIP "${STACKWARP_PLUGIN_RULES}" STACKWARP_PLUGIN_RULES)
get_filename_component(templates ${CMAKE_CURRENT_LIST_DIR}/../octave-package ABSOLUTE)
string(TIMESTAMP STACKWARP_DATE "%Y-%m-%d" UTC)
configure_file(${templates}/DESCRIPTION.in ${stage}/DESCRIPTION @ONLY)
configure_file(${templates}/Makefile.in ${stage}/src/Makefile @ONLY)
file(COPY ${STACKWARP_SOURCE_DIR}/COPYING DESTINATION ${stage})
file(WRITE ${stage}/INDEX "stackwarp >> Image-stack resampling and drift fields\nImage processing\n${index_entries}")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT} ${package}
                WORKING_DIRECTORY ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
