# Cross build for 32-bit x86 Windows with the i686 MinGW-w64 compilers
# (Debian: g++-mingw-w64-i686). Test programs run under Wine through
# cmake/wine-run, which CTest uses as the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(_mingw i686-w64-mingw32)
# The posix thread model gives the C++ library std::thread and std::mutex;
# its thread library is linked statically like the rest of the runtime.
find_program(_mingw_cc NAMES ${_mingw}-gcc-posix ${_mingw}-gcc REQUIRED)
find_program(_mingw_cxx NAMES ${_mingw}-g++-posix ${_mingw}-g++ REQUIRED)
set(CMAKE_C_COMPILER ${_mingw_cc})
set(CMAKE_CXX_COMPILER ${_mingw_cxx})
find_program(CMAKE_RC_COMPILER NAMES ${_mingw}-windres REQUIRED)
find_program(CMAKE_DLLTOOL NAMES ${_mingw}-dlltool REQUIRED)
find_program(CMAKE_OBJDUMP NAMES ${_mingw}-objdump REQUIRED)
find_program(CMAKE_NM NAMES ${_mingw}-nm REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes (libgcc, libstdc++, winpthread, libgomp) are linked
# into every DLL and program, so that they run with nothing but the system
# DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# FindOpenMP would name the import library of libgomp-1.dll; take the
# static library instead.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgomp.a
  OUTPUT_VARIABLE _gomp OUTPUT_STRIP_TRAILING_WHITESPACE)
if(IS_ABSOLUTE "${_gomp}" AND EXISTS "${_gomp}")
  set(OpenMP_gomp_LIBRARY "${_gomp}" CACHE FILEPATH "libgomp, linked statically")
endif()

# Test programs run under Wine, in a prefix of their own under the build
# directory; the directory of the DLLs is on the program's DLL search path.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wineprefix ${CMAKE_BINARY_DIR})
