# armhf: 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit).
set(GALDERN_DEB_ARCH armhf)
# GCC notes that 7.1 changed how some arguments are passed on this CPU; that matters only when
# linking objects made by older compilers, which this build never does.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
