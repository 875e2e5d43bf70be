# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, for std::thread).
# The static third-party libraries scripts/build-windows.sh builds are found through VELTANE_WINDOWS_DEPS,
# read from the environment so that CMake's own try-compile projects see it as well.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELTANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTANE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELTANE_MINGW_TRIPLET})
if(DEFINED ENV{VELTANE_WINDOWS_DEPS})
  list(PREPEND CMAKE_FIND_ROOT_PATH $ENV{VELTANE_WINDOWS_DEPS})
endif()
# Tools run on this machine; libraries, headers and packages come only from the Windows roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
