# The export list: the union of src/*/exports*.txt, one entry point a line.
# It drives the linker's export control and the test of the exported symbols.
file(GLOB _qorch_export_lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*/exports*.txt)
# A name added to an existing list reconfigures the build too.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qorch_export_lists})
set(_qorch_names "")
foreach(_list IN LISTS _qorch_export_lists)
  file(STRINGS ${_list} _lines REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
  list(APPEND _qorch_names ${_lines})
endforeach()
list(SORT _qorch_names)
list(REMOVE_DUPLICATES _qorch_names)
set(QORCH_EXPORT_NAMES ${_qorch_names})
list(JOIN _qorch_names "\n" _joined)
set(QORCH_EXPORT_FILE ${CMAKE_BINARY_DIR}/qorch_exports.txt)
file(CONFIGURE OUTPUT ${QORCH_EXPORT_FILE} CONTENT "${_joined}\n")

# Linker version script: the listed names and nothing else.
set(_script "{\n  global:\n")
foreach(_n IN LISTS _qorch_names)
  string(APPEND _script "    ${_n};\n")
endforeach()
string(APPEND _script "  local: *;\n};\n")
set(QORCH_VERSION_SCRIPT ${CMAKE_BINARY_DIR}/qorch.map)
file(CONFIGURE OUTPUT ${QORCH_VERSION_SCRIPT} CONTENT "${_script}")

function(qorch_apply_export_list target)
  if(WIN32)
    # The Windows build writes a module-definition file from the same list.
    if(COMMAND qorch_apply_def_file)
      qorch_apply_def_file(${target})
    endif()
  else()
    target_link_options(${target} PRIVATE "LINKER:--version-script=${QORCH_VERSION_SCRIPT}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QORCH_VERSION_SCRIPT})
  endif()
endfunction()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
endif()
