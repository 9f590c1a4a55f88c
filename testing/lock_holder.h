// Another program's lock on a file, for the POSIX tests: taken in a child process, held for a
// while or until the holder goes out of scope.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "testing/child.h"
#include "testing/lock_kind.h"

namespace galdern::kit {

// Another program that holds a file: a child that takes its hold (take returns whether it got
// it), says so to this process, and then keeps it (keep never returns).
class Holder {
 public:
  template <typename Take, typename Keep>
  Holder(std::string_view what, Take take, Keep keep) {
    int ready[2];
    if (pipe(ready) != 0) {
      ADD_FAILURE() << "could not start " << what << ": pipe: " << std::strerror(errno);
      return;
    }
    child_.emplace(what, [&] {
      close(ready[0]);
      bool taken = take();
      if (write(ready[1], taken ? "y" : "n", 1) != 1 || !taken) _exit(1);
      keep();
    });
    close(ready[1]);
    char said = 'n';
    held_ = child_->started() && read(ready[0], &said, 1) == 1 && said == 'y';
    close(ready[0]);
  }
  bool held() const { return held_; }
  pid_t pid() const { return child_ ? child_->pid() : -1; }

 private:
  std::optional<Child> child_;  // killed and reaped with the holder
  bool held_ = false;
};

// An exclusive lock of length bytes from start (0: to the end of the file, however it grows).
class LockHolder {
 public:
  LockHolder(const std::filesystem::path& file, off_t start, off_t length,
             std::chrono::milliseconds held, LockKind kind = LockKind::kFcntl)
      : holder_(
            "the lock holder", [&] { return TakeLock(file, start, length, kind); },
            [&] {
              usleep(static_cast<useconds_t>(held.count() * 1000));
              _exit(0);
            }) {}
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool held() const { return holder_.held(); }
  pid_t pid() const { return holder_.pid(); }

 private:
  Holder holder_;
};

// Another program's lease on a file (a file server that handed it to a client: an NFSv4
// delegation, an SMB oplock), taken in a child process: a read lease, which a writer's open
// breaks, or a write lease, which any other open breaks. Asked to give it back, the holder does
// so after giveBack; with a negative giveBack it never does (the kernel then breaks the lease
// itself after /proc/sys/fs/lease-break-time).
class LeaseHolder {
 public:
  LeaseHolder(const std::filesystem::path& file, bool write, std::chrono::milliseconds giveBack)
      : holder_(
            "the lease holder",
            [&] {
              sigset_t asked;
              sigemptyset(&asked);
              sigaddset(&asked, SIGIO);
              sigprocmask(SIG_BLOCK, &asked, nullptr);  // taken by sigwait below
              fd_ = open(file.c_str(), write ? O_RDWR : O_RDONLY);
              return fd_ >= 0 && fcntl(fd_, F_SETLEASE, write ? F_WRLCK : F_RDLCK) == 0;
            },
            [&] {
              sigset_t asked;
              sigemptyset(&asked);
              sigaddset(&asked, SIGIO);
              int signal = 0;
              sigwait(&asked, &signal);
              if (giveBack.count() >= 0) {
                usleep(static_cast<useconds_t>(giveBack.count() * 1000));
                fcntl(fd_, F_SETLEASE, F_UNLCK);
              }
              for (;;) pause();
            }) {}
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;
  bool held() const { return holder_.held(); }

 private:
  int fd_ = -1;  // the child's
  Holder holder_;
};

// Whether this file system gives leases: one taken and given back at once.
inline bool LeaseHolderCan(const std::filesystem::path& file, bool write) {
  int fd = open(file.c_str(), write ? O_RDWR : O_RDONLY);
  if (fd < 0) return false;
  bool can = fcntl(fd, F_SETLEASE, write ? F_WRLCK : F_RDLCK) == 0;
  if (can) fcntl(fd, F_SETLEASE, F_UNLCK);
  close(fd);
  return can;
}

}  // namespace galdern::kit
