// POSIX descriptors as the host's files and console hold them.
#pragma once

#include "host/patience.h"

namespace galdern {

// A descriptor that is closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

// Waits until fd can take bytes again, at most until the deadline. False when it took none
// until then (errno 0) or the poll failed (errno set). What a report's pipe and the console are
// waited for.
bool WaitForRoom(int fd, const Deadline& deadline);

}  // namespace galdern
