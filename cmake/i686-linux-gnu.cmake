# i386: 32-bit x86 PCs.
set(GALDERN_DEB_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
