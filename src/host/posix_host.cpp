#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/host_errors.h"
#include "host/posix_names.h"

namespace galdern {
namespace {

[[noreturn]] void RaiseHostError(int error, HostAccess access, SourceLocation where) {
  RaiseFailure(FailureForHostError(error, access), where);
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, const struct stat& info)
      : fd_(fd),
        identity_{static_cast<std::uint64_t>(info.st_dev),
                  static_cast<std::uint64_t>(info.st_ino)} {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::uint64_t Size(SourceLocation where) override {
    struct stat info;
    if (fstat(fd_, &info) != 0) RaiseHostError(errno, HostAccess::kRead, where);
    return static_cast<std::uint64_t>(info.st_size);
  }

  std::size_t ReadAt(std::uint64_t offset, std::span<char> into, SourceLocation where) override {
    std::size_t done = 0;
    while (done < into.size()) {
      ssize_t got =
          pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        RaiseHostError(errno, HostAccess::kRead, where);
      }
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  std::size_t Write(std::span<const char> bytes, SourceLocation where) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put == 0) break;
      if (put < 0) {
        if (errno == EINTR) continue;
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
        RaiseHostError(errno, HostAccess::kWrite, where);
      }
      done += static_cast<std::size_t>(put);
    }
    return done;
  }

  void EndHere(SourceLocation where) override {
    struct stat info;
    if (fstat(fd_, &info) != 0) RaiseHostError(errno, HostAccess::kWrite, where);
    // A device or a pipe has no end to set.
    if (!S_ISREG(info.st_mode)) return;
    off_t position = lseek(fd_, 0, SEEK_CUR);
    if (position < 0) RaiseHostError(errno, HostAccess::kWrite, where);
    // A file that ends here already is left alone: cutting it would cost a metadata change.
    if (info.st_size > position && ftruncate(fd_, position) != 0) {
      RaiseHostError(errno, HostAccess::kWrite, where);
    }
  }

  void Close(SourceLocation where) override {
    int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is already gone on Linux; only a real fault counts.
    if (::close(fd) != 0 && errno != EINTR) RaiseHostError(errno, HostAccess::kFinish, where);
  }

  FileIdentity Identity() const override { return identity_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  FileIdentity identity_;
};

std::string UsablePath(std::string_view name, SourceLocation where) {
  switch (CheckName(name)) {
    case NameVerdict::kDriveLetter:
      RaiseFailure(FailureCode::kDeviceUnavailable, where);
    case NameVerdict::kBadName:
      RaiseFailure(FailureCode::kBadFileName, where);
    case NameVerdict::kUsable:
      break;
  }
  return ResolveName(name);
}

std::unique_ptr<File> Open(std::string_view name, int flags, HostAccess access,
                           SourceLocation where) {
  std::string path = UsablePath(name, where);
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) RaiseHostError(errno, access, where);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    RaiseHostError(error, access, where);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    RaiseHostError(EISDIR, access, where);
  }
  if (access == HostAccess::kFinish) return std::make_unique<PosixFile>(fd, info);
  // A program that holds a lock on the file denies this access, as a locked file would on
  // the BBS's own system. The lock is held while the file is open; file systems without locks
  // do not refuse anything.
  struct flock lock = {};
  lock.l_type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (S_ISREG(info.st_mode) && fcntl(fd, F_SETLK, &lock) != 0 &&
      (errno == EAGAIN || errno == EACCES)) {
    ::close(fd);
    RaiseFailure(FailureCode::kPermissionDenied, where);
  }
  return std::make_unique<PosixFile>(fd, info);
}

// Restores the terminal when a signal ends the key wait.
struct termios g_savedTerminal;

void RestoreTerminalAndDie(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class PosixHost final : public Host {
 public:
  PosixHost() {
    // A console that went away must not end the run.
    ::signal(SIGPIPE, SIG_IGN);
    // With a standard descriptor closed, the next file opened would take its number and
    // receive console bytes; park /dev/null there instead.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
        int spare = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (spare >= 0 && spare != fd) {
          dup2(spare, fd);
          ::close(spare);
        }
      }
    }
  }

  std::unique_ptr<File> OpenForReading(std::string_view name, SourceLocation where) override {
    return Open(name, O_RDONLY, HostAccess::kOpenInput, where);
  }

  std::unique_ptr<File> OpenOrCreateForReading(std::string_view name,
                                               SourceLocation where) override {
    return Open(name, O_RDONLY | O_CREAT, HostAccess::kOpenInput, where);
  }

  std::unique_ptr<File> OpenForWriting(std::string_view name, SourceLocation where) override {
    return Open(name, O_WRONLY | O_CREAT, HostAccess::kOpenOutput, where);
  }

  void SyncToDisk(std::span<const std::string> names, SourceLocation where) override {
    std::vector<std::uint64_t> synced;  // devices
    for (const std::string& name : names) {
      std::unique_ptr<File> file = Open(name, O_RDONLY | O_NONBLOCK, HostAccess::kFinish, where);
      std::uint64_t device = file->Identity().device;
      if (std::find(synced.begin(), synced.end(), device) == synced.end()) {
        synced.push_back(device);
        // File systems that cannot be synced (proc, some FUSE mounts) need not be.
        int fd = static_cast<PosixFile&>(*file).fd();
        if (syncfs(fd) != 0 && errno != EINVAL && errno != EROFS) {
          RaiseHostError(errno, HostAccess::kFinish, where);
        }
      }
      file->Close(where);
    }
  }

  bool CanRead(std::string_view name) override {
    if (CheckName(name) != NameVerdict::kUsable) return false;
    int fd = ::open(ResolveName(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
  }

  void WriteConsole(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  bool ConsoleIsInteractive() override { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

  void WaitForKey() override {
    if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    struct termios raw = g_savedTerminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction restore = {};
    restore.sa_handler = RestoreTerminalAndDie;
    struct sigaction previous[std::size(kEndingSignals)];
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &restore, &previous[i]);
    }
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);  // TCSAFLUSH drops the keys typed so far
    char key;
    while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
  }

  Date Today() override {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
};

}  // namespace

std::unique_ptr<Host> MakeSystemHost() { return std::make_unique<PosixHost>(); }

}  // namespace galdern
