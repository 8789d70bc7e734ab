# The Windows DLLs: qorchs8-6.1.dll and qorcore-6.1.dll, each with stdcall
# functions exported under their plain names and nothing else, an import
# library, and a version resource.
#
# The module-definition file is written just before each link from the
# export list and the objects' symbol tables (cmake/windows-def.cmake), so a
# new entry point needs nothing but its line in an exports file.

# The version text of the resource and of the version record.
set(QORCH_VERSION_TEXT "6.1 build 137.20")
# One function exported under two names: "a=b".
set(QORCH_EXPORT_ALIASES "qorsRegExpMultiFree=qorsRegExpFree")

# qorch_windows_dll(<target> FILE_NAME <name.dll> NAMES_FILE <file>
#                   OBJECTS_OF <targets...> DESCRIPTION <text> [TABLE <header>])
function(qorch_windows_dll target)
  cmake_parse_arguments(ARG "" "FILE_NAME;NAMES_FILE;DESCRIPTION;TABLE" "OBJECTS_OF" ${ARGN})
  string(REGEX REPLACE "\\.dll$" "" _base ${ARG_FILE_NAME})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${_base} PREFIX "" SUFFIX ".dll"
    IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/windows/${target})

  # The version resource, compiled by windres into an object of the DLL.
  set(QORCH_RC_FILE_NAME ${ARG_FILE_NAME})
  set(QORCH_RC_DESCRIPTION ${ARG_DESCRIPTION})
  string(REPLACE "." "," QORCH_RC_VERSION_COMMAS ${PROJECT_VERSION})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${_dir}/version.rc @ONLY)
  add_custom_command(OUTPUT ${_dir}/version.res.obj
    COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${_dir}/version.rc -o ${_dir}/version.res.obj
    DEPENDS ${_dir}/version.rc ${CMAKE_SOURCE_DIR}/cmake/version.rc.in
    COMMENT "Version resource of ${ARG_FILE_NAME}")
  set_source_files_properties(${_dir}/version.res.obj PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
  target_sources(${target} PRIVATE ${_dir}/version.res.obj)

  # The module-definition file, from the objects that go into the DLL
  # (listed in windows/<target>/objects.txt, which the DLL tests read too).
  set(_objects "")
  foreach(_t IN LISTS ARG_OBJECTS_OF)
    string(APPEND _objects "$<JOIN:$<TARGET_OBJECTS:${_t}>,\n>\n")
  endforeach()
  file(GENERATE OUTPUT ${_dir}/objects.txt CONTENT "${_objects}")
  set(_def ${_dir}/${_base}.def)
  set(_table_arg "")
  if(ARG_TABLE)
    set(_table_arg -DTABLE=${ARG_TABLE})
  endif()
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOBJECTS=${_dir}/objects.txt
      -DNAMES=${ARG_NAMES_FILE} "-DALIASES=${QORCH_EXPORT_ALIASES}"
      -DLIBRARY=${ARG_FILE_NAME} -DDEF=${_def} ${_table_arg}
      -P ${CMAKE_SOURCE_DIR}/cmake/windows-def.cmake
    VERBATIM)
  # --kill-at exports the plain names; the import library that ld writes
  # would carry plain names too, so dlltool writes it again from the same
  # file with the decorated names that callers of stdcall functions use.
  target_link_options(${target} PRIVATE ${_def} LINKER:--kill-at)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_NAMES_FILE}
    ${CMAKE_SOURCE_DIR}/cmake/windows-def.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} -k -d ${_def} -D ${ARG_FILE_NAME} -l $<TARGET_LINKER_FILE:${target}>
    VERBATIM)
endfunction()

# The list of qorcore's exports, fixed with the core library.
set(QORCORE_EXPORT_NAMES ownGetNumThreads qorFree qorMalloc)
list(JOIN QORCORE_EXPORT_NAMES "\n" _joined)
set(QORCORE_EXPORT_FILE ${CMAKE_BINARY_DIR}/qorcore_exports.txt)
file(CONFIGURE OUTPUT ${QORCORE_EXPORT_FILE} CONTENT "${_joined}\n")

# Called through qorch_apply_export_list for the qorch DLL.
function(qorch_apply_def_file target)
  qorch_windows_dll(${target} FILE_NAME qorchs8-6.1.dll NAMES_FILE ${QORCH_EXPORT_FILE}
    OBJECTS_OF ${QORCH_LAYER_TARGETS} DESCRIPTION "qorch string-processing library"
    TABLE ${CMAKE_BINARY_DIR}/windows/qorch_export_table.h)
endfunction()

qorch_windows_dll(qorcore FILE_NAME qorcore-6.1.dll NAMES_FILE ${QORCORE_EXPORT_FILE}
  OBJECTS_OF qorcore DESCRIPTION "qorch core library: memory blocks and thread count"
  TABLE ${CMAKE_BINARY_DIR}/windows/qorcore_export_table.h)
