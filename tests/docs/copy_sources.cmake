# The scratch copy of the sources that the command blocks run in: every file
# of SOURCE but its build trees and its Git folder, in ROOT, made anew, and
# no home of the pages' blocks (home.PAGE beside ROOT) left from a run before.
#   cmake -DSOURCE=dir -DROOT=dir -P copy_sources.cmake
get_filename_component(scratch ${ROOT} DIRECTORY)
file(GLOB homes ${scratch}/home.*)
file(REMOVE_RECURSE ${ROOT} ${homes})
file(MAKE_DIRECTORY ${ROOT})
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/* ${SOURCE}/.[!.]*)
foreach(entry IN LISTS entries)
  if(entry STREQUAL "build" OR entry STREQUAL ".git")
    continue()
  endif()
  file(COPY ${SOURCE}/${entry} DESTINATION ${ROOT})
endforeach()
