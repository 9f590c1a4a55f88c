# arm64: 64-bit ARM (Raspberry Pi 3 and later, 64-bit OS).
set(GALDERN_TRIPLE aarch64-linux-gnu)
set(GALDERN_PROCESSOR aarch64)
set(GALDERN_QEMU qemu-aarch64)
set(GALDERN_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
