# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads:
# std::thread and Qt need them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARNWICK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNWICK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNWICK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNWICK_MINGW}-windres)
set(CMAKE_AR /usr/bin/${TARNWICK_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${TARNWICK_MINGW}-ranlib CACHE FILEPATH "")
# Our third-party prefix (Qt, libjpeg, qpdf) is added by the caller through
# CMAKE_PREFIX_PATH; it is searched as a root too.
set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW} ${TARNWICK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
