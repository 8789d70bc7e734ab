# Installs the build into a fresh prefix, then builds tests/core/install_cxx
# against it with find_package(qorch) and the target qorch::cxx, without a
# C++ standard of its own, and runs the program. TOOLCHAIN names the cross
# build's toolchain file; WINE_RUN and WINE_PREFIX run the program under
# Wine with only the installed DLLs on its path.
set(_prefix ${BUILD_DIR}/install-cxx)
file(REMOVE_RECURSE ${_prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_prefix} RESULT_VARIABLE _rc OUTPUT_QUIET)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(_b ${_prefix}/consumer-build)
set(_args -S ${SOURCE_DIR} -B ${_b} -DCMAKE_PREFIX_PATH=${_prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXXFLAGS}"
  -DCMAKE_BUILD_TYPE=Release)
if(TOOLCHAIN)
  # A cross toolchain looks for packages under its own root: name the
  # installed package's directory.
  list(APPEND _args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -Dqorch_DIR=${_prefix}/lib/cmake/qorch)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${_args} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "find_package(qorch) failed against the installed prefix:\n${_out}\n${_err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${_b} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the C++ program did not build with qorch::cxx:\n${_out}\n${_err}")
endif()
if(WINE_RUN)
  set(_run ${WINE_RUN} ${WINE_PREFIX} ${_prefix}/bin ${_b}/consumer${EXE_SUFFIX})
else()
  set(_run ${_b}/consumer)
endif()
execute_process(COMMAND ${_run} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the installed C++ program failed (${_rc}): ${_out}")
endif()
message(STATUS "installed C++ consumer: ${_out}")
