# s390x: IBM Z, a big-endian CPU: proves the readers do not lean on byte order.
set(GALDERN_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
