# armhf: 32-bit ARM (Raspberry Pi OS 32-bit), built with Debian's armel cross compiler (ARMv5TE,
# floating point in software): linked static, the programs then run on every 32-bit ARM from the
# ARMv6 of the first Raspberry Pi, the Zero and the Zero W on, whichever float ABI the system
# uses. The armhf compiler's code and C library need ARMv7.
set(GALDERN_DEB_ARCH armhf)
# GCC notes that 7.1 changed how some arguments are passed on this CPU; that matters only when
# linking objects made by older compilers, which this build never does.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
