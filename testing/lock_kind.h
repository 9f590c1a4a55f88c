// How another program locks a file, and its lock taken in this process: for the tests, the lock
// holders and galdern-hold-lock (which has no test framework).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>

#include <filesystem>

namespace galdern::kit {

// How the other program locks: an fcntl lock of its process (a DOS emulator, Samba), an
// open-file-description lock, or a flock (flock(1) in a sysop's script).
enum class LockKind { kFcntl, kOpenFile, kFlock };

// Takes an exclusive lock of length bytes from start (0: to the end of the file) on a file this
// process has open, without waiting; false when another holds it.
inline bool TakeLockOn(int fd, off_t start, off_t length, LockKind kind) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  switch (kind) {
    case LockKind::kFcntl:
      return fcntl(fd, F_SETLK, &lock) == 0;
    case LockKind::kOpenFile:
      return fcntl(fd, F_OFD_SETLK, &lock) == 0;
    case LockKind::kFlock:
      return flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  return false;
}

// The same on the file, opened for it (and kept open, which keeps the lock).
inline bool TakeLock(const std::filesystem::path& file, off_t start, off_t length, LockKind kind) {
  int fd = open(file.c_str(), O_RDWR);
  return fd >= 0 && TakeLockOn(fd, start, length, kind);
}

}  // namespace galdern::kit
