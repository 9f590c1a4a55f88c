# Run by ctest before the end-to-end tests: the program they run must exist, or none of them
# runs (ctest marks them "Not Run") and this one says why, once.
if(DEFINED ENV{GALDERN_BINARY} AND NOT "$ENV{GALDERN_BINARY}" STREQUAL "")
  set(PROGRAM "$ENV{GALDERN_BINARY}")
endif()
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "the program under test, ${PROGRAM}, does not exist: build it, or set "
                      "GALDERN_BINARY to a program that does")
endif()
