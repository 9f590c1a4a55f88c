# i386: 32-bit x86 PCs.
set(GALDERN_TRIPLE i686-linux-gnu)
set(GALDERN_PROCESSOR i686)
set(GALDERN_QEMU qemu-i386)
set(GALDERN_DEB_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
