# Re-runs tools/gen_unicode_tables.py into the build directory and fails when
# its output differs from the checked-in src/regexp/unicode_tables.cpp.
# Variables: PYTHON, SOURCE_DIR, OUTPUT.
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/gen_unicode_tables.py ${SOURCE_DIR}/src/regexp/data ${OUTPUT}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_unicode_tables.py failed (${rc})")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${SOURCE_DIR}/src/regexp/unicode_tables.cpp
  RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "src/regexp/unicode_tables.cpp differs from the generator's output ${OUTPUT}: "
    "run python3 tools/gen_unicode_tables.py and commit the result")
endif()
message(STATUS "unicode_tables.cpp matches its generator")
