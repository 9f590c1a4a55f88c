// Opening a path one part at a time, so that a symbolic link that another account planted in a
// BBS folder cannot lead the run to a file that account could not reach itself.
#pragma once

#include <sys/types.h>

#include <string>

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

// What opening a path gave: the open file, or the errno of the open that failed and, for a link
// that was not followed, why (error is then EACCES, as for a file that may not be opened).
struct OpenedPath {
  Fd file;
  int error = 0;
  std::string refusal;
  // A regular file that a lease holder has not given back yet (error EWOULDBLOCK).
  bool leased = false;
  // For a file that the open created: its directory, open for reading, so that the new entry
  // can be put on the disk; empty when the directory may not be read.
  Fd createdIn;
};

// Opens path (relative to the current directory, or absolute) with flags (O_CREAT creates a
// missing file with mode 0666 less the umask), always non-blocking and close-on-exec.
//
// Every symbolic link on the way, the file's own included, is followed only when it belongs to
// this process's user or to root, or to the owner of what it leads to (web servers' owner-match
// rule): another account could otherwise turn a root run's write into one over a file of
// root's, or its read into a report of a file only root may read. A link that leads nowhere is
// created through only when it belongs to this user or to root. Each link is read through a
// descriptor of its own and its target walked the same way, so that a link swapped in the
// meantime is never followed unchecked.
OpenedPath OpenPath(const std::string& path, int flags);

// The name of an account as the system's password file has it, or its number.
std::string AccountName(uid_t uid);

}  // namespace galdern
