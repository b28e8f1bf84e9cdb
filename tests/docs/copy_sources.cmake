# The scratch copy of the sources that the command blocks run in: every file
# of SOURCE but its build trees and its Git folder, in ROOT, made anew.
#   cmake -DSOURCE=dir -DROOT=dir -P copy_sources.cmake
file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${ROOT})
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/* ${SOURCE}/.[!.]*)
foreach(entry IN LISTS entries)
  if(entry STREQUAL "build" OR entry STREQUAL ".git")
    continue()
  endif()
  file(COPY ${SOURCE}/${entry} DESTINATION ${ROOT})
endforeach()
