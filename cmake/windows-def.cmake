# Writes the module-definition file of a Windows DLL from the export list and
# the symbol tables of the objects linked into it. Run before the link as:
#   cmake -DNM= -DOBJECTS= -DNAMES= -DALIASES= -DLIBRARY= -DDEF= [-DTABLE=] -P this
#
# A stdcall function "name" is the symbol _name@N in the object files, N
# being the bytes of its arguments. The file lists name@N; linked with
# --kill-at the DLL exports the plain name, and dlltool -k makes an import
# library that serves callers who use the decorated name. ALIASES holds
# "a=b" pairs: one function under two names; when only one of the two is
# defined, the other becomes an alias line. TABLE, if given, receives the
# names with their argument bytes as a C header for the DLL tests.
cmake_minimum_required(VERSION 3.25)
foreach(_v NM OBJECTS NAMES LIBRARY DEF)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "windows-def.cmake: ${_v} is not set")
  endif()
endforeach()

file(STRINGS ${OBJECTS} _objects)
list(FILTER _objects EXCLUDE REGEX "^$")
file(STRINGS ${NAMES} _names REGEX "^[A-Za-z_][A-Za-z0-9_]*$")

execute_process(COMMAND ${NM} -g --defined-only -P ${_objects}
  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "windows-def.cmake: ${NM} failed: ${_err}")
endif()
string(REPLACE "\n" ";" _lines "${_out}")
set(_code "")
foreach(_line IN LISTS _lines)
  # "-P" form: "<name> <type> <value> [size]"; functions are of type T.
  if(_line MATCHES "^_([A-Za-z_][A-Za-z0-9_]*)(@[0-9]+)? T ")
    if(CMAKE_MATCH_2)
      string(SUBSTRING "${CMAKE_MATCH_2}" 1 -1 _bytes)
      set(_stdcall_${CMAKE_MATCH_1} ${_bytes})
    else()
      set(_cdecl_${CMAKE_MATCH_1} 1)
    endif()
  endif()
endforeach()

# The defined stdcall function that name stands for through an "a=b" pair
# of ALIASES, name being the pair's item at index `from` and the function
# the one at `to` (the last such pair); "" when there is none.
function(_alias_target name from to out)
  set(_found "")
  foreach(_pair IN LISTS ALIASES)
    string(REPLACE "=" ";" _pair "${_pair}")
    list(GET _pair ${from} _x)
    list(GET _pair ${to} _y)
    if(name STREQUAL _x AND DEFINED _stdcall_${_y})
      set(_found ${_y})
    endif()
  endforeach()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

set(_errors "")
set(_entries "")
set(_table "")
foreach(_n IN LISTS _names)
  # A name listed as a second name of another function is exported as that
  # function, even where an object defines it as well.
  _alias_target(${_n} 0 1 _target)
  if(_target)
    set(_bytes ${_stdcall_${_target}})
    list(APPEND _entries "${_n}@${_bytes} = ${_target}@${_bytes}")
  elseif(DEFINED _stdcall_${_n})
    set(_bytes ${_stdcall_${_n}})
    list(APPEND _entries "${_n}@${_bytes}")
  elseif(DEFINED _cdecl_${_n})
    string(APPEND _errors "\n  ${_n} is defined without the stdcall convention (QOR_STDCALL)")
    continue()
  else()
    # Not defined: the function whose other name it is, either way round.
    _alias_target(${_n} 1 0 _target)
    if(NOT _target)
      string(APPEND _errors "\n  ${_n} is listed for export but no object defines it")
      continue()
    endif()
    set(_bytes ${_stdcall_${_target}})
    list(APPEND _entries "${_n}@${_bytes} = ${_target}@${_bytes}")
  endif()
  string(APPEND _table "QORCH_DLL_EXPORT(\"${_n}\", ${_bytes}, \"${_target}\")\n")
endforeach()
if(_errors)
  message(FATAL_ERROR "cannot export from ${LIBRARY}:${_errors}")
endif()

set(_def "; ${LIBRARY}: written by cmake/windows-def.cmake from the export list\n")
string(APPEND _def "LIBRARY \"${LIBRARY}\"\nEXPORTS\n")
foreach(_e IN LISTS _entries)
  string(APPEND _def "    ${_e}\n")
endforeach()

# Rewritten only when the contents change, so that nothing rebuilds for nothing.
function(_write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} _old)
    if(_old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()
_write_if_changed(${DEF} "${_def}")
if(DEFINED TABLE AND TABLE)
  _write_if_changed(${TABLE}
    "/* Written by cmake/windows-def.cmake: the exports of ${LIBRARY} as\n * QORCH_DLL_EXPORT(name, argument bytes, name of the function it aliases or \"\"). */\n${_table}")
endif()
