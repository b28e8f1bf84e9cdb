# cmake -DGENERATOR=generate_exp_tables [-DEMULATOR="runner args"] -DCOMMITTED=header
#       -DOUTPUT=file -P check_generated_tables.cmake
#
# Runs the table generator into OUTPUT and fails unless that is the committed
# header, byte for byte: the tables that the exponential's proofs describe are
# the ones it is built with.
separate_arguments(EMULATOR UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${EMULATOR} ${GENERATOR} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the table generator failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what tools/generate_exp_tables.cpp makes (its output: ${OUTPUT}); "
                      "regenerate the header with the generator, or mend the generator")
endif()
