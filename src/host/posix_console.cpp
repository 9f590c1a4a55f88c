#include "host/posix_console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/posix_interrupter.h"

namespace galdern {
namespace {

// Whether the file takes every byte at once, without waiting for a reader: a regular file, or
// the null device (a console sent nowhere, as by a nightly job's "> /dev/null").
bool TakesEveryByteAtOnce(const struct stat& info) {
  return S_ISREG(info.st_mode) || (S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3));
}

// Writes all of bytes to a file that takes them at once.
void WriteToFile(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

bool WaitForRoom(int fd, const Deadline& deadline) {
  struct pollfd room = {fd, POLLOUT, 0};
  for (;;) {
    // Rounded up, so that the wait is never shorter than the patience.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.Left());
    int ready = poll(&room, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) errno = 0;
    return false;
  }
}

void ConsoleOutput::Write(int fd, std::string_view bytes) noexcept {
  if (AtOnce(fd)) return WriteToFile(fd, bytes);
  if (givenUp_ || bytes.empty()) return;
  Deadline deadline(left_);
  int flags = fcntl(fd, F_GETFL);
  bool blocking = flags >= 0 && !(flags & O_NONBLOCK);
  std::optional<Interrupter> ticks;
  if (blocking && !poll_) ticks.emplace(left_);
  // Without ticks a blocking descriptor is written only once it has room, and no more than a
  // pipe takes at once then.
  bool waitFirst = blocking && !(ticks && ticks->armed());
  while (!bytes.empty()) {
    if (deadline.Passed()) {
      givenUp_ = true;
      break;
    }
    if (waitFirst && !AwaitRoom(fd, deadline)) break;
    std::size_t size = waitFirst ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
    ssize_t put = ::write(fd, bytes.data(), size);
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!AwaitRoom(fd, deadline)) break;
    } else if (put == 0 || errno != EINTR) {
      break;  // a console that cannot take bytes is ignored
    }
  }
  left_ = deadline.Left();
}

bool ConsoleOutput::AtOnce(int fd) {
  std::optional<bool>& known = fd == STDERR_FILENO ? errorAtOnce_ : outputAtOnce_;
  struct stat info;
  if (!known) known = fstat(fd, &info) == 0 && TakesEveryByteAtOnce(info);
  return *known;
}

bool ConsoleOutput::AwaitRoom(int fd, const Deadline& deadline) {
  if (WaitForRoom(fd, deadline)) return true;
  if (errno == 0) givenUp_ = true;
  return false;
}

}  // namespace galdern
