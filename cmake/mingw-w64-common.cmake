# Cross build for Windows with Debian's mingw-w64 (POSIX thread model). Included by the toolchain
# files of the two CPUs, which set GALDERN_MINGW_CPU (x86_64 or i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${GALDERN_MINGW_CPU})
set(CMAKE_C_COMPILER ${GALDERN_MINGW_CPU}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${GALDERN_MINGW_CPU}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${GALDERN_MINGW_CPU}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${GALDERN_MINGW_CPU}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One galdern.exe with no DLLs beside it, and without the moment of its link in its header, so
# that two builds of one commit are the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
