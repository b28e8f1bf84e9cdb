# For the scripts run with `cmake -D... -P`: each of them stops at once,
# naming the first of its -D settings that is missing.
function(stackwarp_require_arguments)
  foreach(required IN LISTS ARGN)
    if(NOT DEFINED ${required})
      message(FATAL_ERROR "${required} is not set")
    endif()
  endforeach()
endfunction()
