# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix thread model). Libraries are
# looked up in mingw's own tree and in the cache prefix made by scripts/windows-deps.sh
# (-DLARKVANE_WINDOWS_PREFIX=...); programs built for tests run under Wine (cmake/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LARKVANE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LARKVANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LARKVANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${LARKVANE_MINGW}-windres)
set(CMAKE_AR ${LARKVANE_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${LARKVANE_MINGW}-ranlib CACHE FILEPATH "")

# try_compile projects re-read this file without the command line's cache entries.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LARKVANE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${LARKVANE_MINGW} ${LARKVANE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
