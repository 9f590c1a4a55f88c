// A preload library that makes a program see a kernel without open-file-description locks (before
// Linux 3.15): their fcntl commands are refused with EINVAL, as such a kernel refuses them.
// Every other command goes to the C library.
//
// Both entry points are defined, whichever the program was built to call: without the large-file
// names, fcntl is not the header's other name for fcntl64.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdint>

namespace {

using Fcntl = int (*)(int, int, ...);

int Forward(const char* name, int fd, int command, void* argument) {
  if (command == F_OFD_GETLK || command == F_OFD_SETLK || command == F_OFD_SETLKW) {
    errno = EINVAL;
    return -1;
  }
  static Fcntl real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, name));
  return real(fd, command, argument);
}

}  // namespace

// The argument is an int or a pointer; passed on as a pointer-sized word it is either.
extern "C" int fcntl64(int fd, int command, ...) {
  va_list rest;
  va_start(rest, command);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  return Forward("fcntl64", fd, command, argument);
}

extern "C" int fcntl(int fd, int command, ...) {
  va_list rest;
  va_start(rest, command);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  return Forward("fcntl", fd, command, argument);
}
