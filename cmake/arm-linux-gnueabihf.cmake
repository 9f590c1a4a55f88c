# armhf: 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit).
set(GALDERN_TRIPLE arm-linux-gnueabihf)
set(GALDERN_PROCESSOR armv7l)
set(GALDERN_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
