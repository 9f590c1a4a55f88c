# arm64: 64-bit ARM (Raspberry Pi 3 and later, 64-bit OS).
set(GALDERN_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
