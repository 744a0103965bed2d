# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads: std::thread, std::mutex).
# Every exe is linked -static: it imports only system DLLs, so it runs where it is copied.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TRIPLETA_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TRIPLETA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRIPLETA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TRIPLETA_MINGW}-windres)
set(CMAKE_AR ${TRIPLETA_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TRIPLETA_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Windows 10 and later: the wide-character API, no ANSI code pages anywhere.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The libraries cross-built by scripts/dependencias-windows (one prefix per library, version and
# tarball hash) and the host's header-only libraries copied next to them.
include(${CMAKE_CURRENT_LIST_DIR}/dependencias-windows.cmake)
set(CMAKE_FIND_ROOT_PATH /usr/${TRIPLETA_MINGW} ${PREFIJOS_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the cross-built .pc files, never the host's.
list(TRANSFORM PREFIJOS_WINDOWS APPEND /lib/pkgconfig OUTPUT_VARIABLE _pc_windows)
list(JOIN _pc_windows ":" _pc_windows)
set(ENV{PKG_CONFIG_LIBDIR} "${_pc_windows}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
