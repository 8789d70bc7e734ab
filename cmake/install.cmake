# Installation: the headers, both libraries, qorch.pc and the CMake package
# with its targets qorch::qorch (the C interface) and qorch::cxx (qorch.hpp:
# the library and the C++ standard the header needs).
include(CMakePackageConfigHelpers)
add_library(qorch_cxx INTERFACE)
add_library(qorch::cxx ALIAS qorch_cxx)
target_link_libraries(qorch_cxx INTERFACE qorch)
target_compile_features(qorch_cxx INTERFACE cxx_std_20)
set_target_properties(qorch_cxx PROPERTIES EXPORT_NAME cxx)
install(TARGETS qorch qorcore qorch_cxx EXPORT qorchTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/qorch.h ${CMAKE_SOURCE_DIR}/include/qorch.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT qorchTargets NAMESPACE qorch:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qorch)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/qorchConfig.cmake.in
  ${CMAKE_BINARY_DIR}/qorchConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qorch)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/qorchConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/qorchConfig.cmake ${CMAKE_BINARY_DIR}/qorchConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qorch)
# What the linker is told to take: on Windows the import libraries of the DLLs.
if(WIN32)
  set(QORCH_PC_LIB qorchs8-6.1)
  set(QORCORE_PC_LIB qorcore-6.1)
else()
  set(QORCH_PC_LIB qorch)
  set(QORCORE_PC_LIB qorcore)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/qorch.pc.in ${CMAKE_BINARY_DIR}/qorch.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qorch.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
