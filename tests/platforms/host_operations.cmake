# stackwarp_host_operations(HEADER OUT): sets OUT to the host operations
# that HEADER (host/mex_host.h) declares, every mx and mex function but the
# plug-in's own mexFunction and those that a build for MATLAB does not call
# (the header's STACKWARP_MATLAB_HOST): what a MEX file for MATLAB may import.
function(stackwarp_host_operations header out)
  file(READ ${header} text)
  string(REGEX MATCHALL "[ *](mex|mx)[A-Za-z0-9_]+\\(" declared "${text}")
  set(operations)
  foreach(declaration IN LISTS declared)
    string(REGEX REPLACE "^[ *]|\\($" "" operation "${declaration}")
    list(APPEND operations ${operation})
  endforeach()
  list(REMOVE_ITEM operations mexFunction)
  # Octave's hosts and the test host offer it; MATLAB's libmx is not known to.
  list(REMOVE_ITEM operations mxCreateUninitNumericArray_700)
  set(${out} ${operations} PARENT_SCOPE)
endfunction()
