# 32-bit Windows: the Windows on which a DOS BBS still runs without an emulator.
set(GALDERN_MINGW_CPU i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
