# The public header names no internal function or type: no own... service,
# no re... helper and no Re... structure of the library's sources.
file(READ ${HEADER} _text)
string(REGEX MATCHALL "[^A-Za-z0-9_](own[A-Z][A-Za-z0-9_]*|re[A-Z][A-Za-z0-9_]*|Re[A-Z][A-Za-z0-9_]*)" _found "${_text}")
if(_found)
  list(REMOVE_DUPLICATES _found)
  message(FATAL_ERROR "${HEADER} names internal identifiers: ${_found}")
endif()
