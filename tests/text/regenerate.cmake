# Runs a table generator into the build directory and fails when its output
# differs from the checked-in file. Run as:
#   cmake -DPYTHON= -DGENERATOR= -DDATA= -DCHECKED_IN= -DOUTPUT= -P regenerate.cmake
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${DATA} ${OUTPUT} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${_rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${CHECKED_IN} RESULT_VARIABLE _diff)
if(NOT _diff EQUAL 0)
  message(FATAL_ERROR "${CHECKED_IN} differs from what ${GENERATOR} writes (${OUTPUT}); run the generator and check in its output")
endif()
message(STATUS "${CHECKED_IN} is up to date")
