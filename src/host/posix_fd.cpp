/*
 * Closes a descriptor along with its last owner, and polls one for room to write.
 */
#include "host/posix_fd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace galdern {

Fd& Fd::operator=(Fd&& other) noexcept {
  // A self-move would otherwise close the descriptor and keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

int Fd::Release() { return std::exchange(fd_, -1); }

bool WaitForRoom(int fd, const Deadline& deadline) {
  struct pollfd room = {fd, POLLOUT, 0};
  for (;;) {
    // Rounded up, so that the wait is never shorter than the patience.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.Left());
    int ready = poll(&room, 1, static_cast<int>(left.count()));
    // An error or hang-up also counts as ready: the caller's next write meets it.
    if (ready > 0) return true;
    // A signal doesn't restart the patience: the next round waits only for what is left.
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) errno = 0;
    return false;
  }
}

}  // namespace galdern
