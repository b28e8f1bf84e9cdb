## bad = raises_naming (call, name, how)
##
## Calls CALL (a function handle without arguments), which must raise an
## error whose message holds NAME; otherwise prints what went wrong, naming
## HOW the call was made, and returns 1 (0 when the error came as it should).
function bad = raises_naming (call, name, how)
  bad = 1;
  try
    call ();
    printf ("%s raised no error\n", how);
  catch err
    if (isempty (strfind (err.message, name)))
      printf ("%s: the error does not name %s: %s\n", how, name, err.message);
    else
      bad = 0;
    endif
  end_try_catch
endfunction
