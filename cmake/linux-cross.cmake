# Cross build for Linux on another CPU with Debian's cross compilers. Every program is linked
# static, the unit tests too, so that they run under qemu-user as they ship, with no library
# prefix (-L) that would map the names they open (no binfmt handler is needed). Included by
# the per-CPU toolchain files, which set GALDERN_DEB_ARCH (the Debian name of the CPU); the rest
# comes from the table in cpus.txt.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/cpus.txt GALDERN_CPU_ROWS REGEX "^${GALDERN_DEB_ARCH} ")
if(NOT GALDERN_CPU_ROWS)
  message(FATAL_ERROR "cmake/cpus.txt has no CPU ${GALDERN_DEB_ARCH}")
endif()
string(REPLACE " " ";" GALDERN_CPU_ROW "${GALDERN_CPU_ROWS}")
list(GET GALDERN_CPU_ROW 1 GALDERN_TRIPLE)
list(GET GALDERN_CPU_ROW 2 GALDERN_PROCESSOR)
list(GET GALDERN_CPU_ROW 3 GALDERN_QEMU)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${GALDERN_PROCESSOR})
set(CMAKE_C_COMPILER ${GALDERN_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GALDERN_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${GALDERN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR ${GALDERN_QEMU})
