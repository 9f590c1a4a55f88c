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
#include "host/lock_wait.h"
#include "host/posix_console.h"
#include "host/posix_names.h"

// A 32-bit build needs the large-file and 64-bit time interfaces (the build asks for them): without
// them stat and readdir fail on a large file system and the date ends in 2038.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8 && sizeof(time_t) == 8);

namespace galdern {
namespace {

[[noreturn]] void RaiseHostError(int error, HostAccess access, SourceLocation where) {
  RaiseFailure(FailureForHostError(error, access), where);
}

// Descriptors of the report files written in this run, one per file system, kept past the
// files' close: the end of the run syncs each file system once through them, without opening
// any file by name again.
class SyncList {
 public:
  SyncList() = default;
  SyncList(const SyncList&) = delete;
  SyncList& operator=(const SyncList&) = delete;
  ~SyncList() { CloseAll(); }

  // False, with errno set, when no descriptor is left to keep.
  bool Keep(int fd, dev_t device) {
    if (std::find(devices_.begin(), devices_.end(), device) != devices_.end()) return true;
    // A duplicate keeps the file open, not its lock: the close of the original releases that.
    int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return false;
    devices_.push_back(device);
    fds_.push_back(kept);
    return true;
  }

  void SyncAll(SourceLocation where) {
    for (int fd : fds_) {
      // File systems that cannot be synced (proc, some FUSE mounts) need not be.
      if (syncfs(fd) != 0 && errno != EINVAL && errno != EROFS) {
        int error = errno;
        CloseAll();
        RaiseHostError(error, HostAccess::kFinish, where);
      }
    }
    CloseAll();
  }

 private:
  void CloseAll() {
    for (int fd : fds_) ::close(fd);
    fds_.clear();
    devices_.clear();
  }

  std::vector<dev_t> devices_;
  std::vector<int> fds_;
};

class PosixFile final : public File {
 public:
  // written: where the file's descriptor goes for the end-of-run sync, for a report file.
  PosixFile(int fd, const struct stat& info, SyncList* written)
      : fd_(fd),
        regular_(S_ISREG(info.st_mode)),
        device_(info.st_dev),
        identity_{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
        written_(written) {}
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
        // EFBIG: the file-size limit (ulimit -f) is a full disk for this file.
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
        RaiseHostError(errno, HostAccess::kWrite, where);
      }
      done += static_cast<std::size_t>(put);
    }
    return done;
  }

  void Truncate(SourceLocation where) override {
    if (!regular_) return;
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) {
      RaiseHostError(errno, HostAccess::kWrite, where);
    }
  }

  void Close(SourceLocation where) override {
    int fd = fd_;
    fd_ = -1;
    bool kept = !written_ || !regular_ || written_->Keep(fd, device_);
    int keepError = errno;
    // After EINTR the descriptor is already gone on Linux; only a real fault counts.
    if (::close(fd) != 0 && errno != EINTR) RaiseHostError(errno, HostAccess::kFinish, where);
    if (!kept) RaiseHostError(keepError, HostAccess::kFinish, where);
  }

  FileIdentity Identity() const override { return identity_; }

 private:
  int fd_;
  bool regular_;
  dev_t device_;
  FileIdentity identity_;
  SyncList* written_;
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

// Takes a lock that keeps writers out (readers out too, for a report), as a file locked or
// shared against this access would on the BBS's own system. It is held while the file is open;
// file systems without locks refuse nothing.
bool LockFile(int fd, bool exclusive) {
  struct flock lock = {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;  // and l_len 0: the whole file, however it grows
  return WaitForLock(
      [&] { return fcntl(fd, F_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES); });
}

struct OpenRequest {
  int flags;          // O_RDONLY or O_WRONLY, with O_CREAT when a missing file is made
  HostAccess access;  // kOpenInput or kOpenOutput
  SyncList* written;  // a report file, to be synced at the end of the run
};

std::unique_ptr<File> Open(std::string_view name, const OpenRequest& request,
                           SourceLocation where) {
  std::string path = UsablePath(name, where);
  // Without O_NONBLOCK a FIFO would hold the run in open until its other end came: a report
  // FIFO without a reader fails with ENXIO instead, a FIFO input is refused below.
  int fd = ::open(path.c_str(), request.flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) RaiseHostError(errno, request.access, where);
  auto fail = [fd, &request, where](int error) {
    ::close(fd);
    RaiseHostError(error, request.access, where);
  };
  struct stat info;
  if (fstat(fd, &info) != 0) fail(errno);
  // The inputs are data files. A directory opens for reading (for writing the system refuses
  // it itself); a FIFO or a device could keep the run waiting or feed it anything.
  if (request.access == HostAccess::kOpenInput && !S_ISREG(info.st_mode)) fail(EACCES);
  // A FIFO with a reader is written to as any file: each write waits until it is taken.
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) fail(errno);
  if (S_ISREG(info.st_mode) && !LockFile(fd, request.access == HostAccess::kOpenOutput)) {
    ::close(fd);
    RaiseFailure(FailureCode::kPermissionDenied, where);
  }
  return std::make_unique<PosixFile>(fd, info, request.written);
}

// Restores the terminal when a signal ends the key wait.
struct termios g_savedTerminal;

void RestoreTerminalAndDie(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Every signal whose default action ends the process and that may come from outside while the
// run waits for a key. SIGPIPE and SIGXFSZ are ignored for the whole run.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSYS,  SIGABRT};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int realtime = SIGRTMIN; realtime <= SIGRTMAX; ++realtime) signals.push_back(realtime);
  return signals;
}

class PosixHost final : public Host {
 public:
  PosixHost() {
    // A console that went away must not end the run, nor a file-size limit (ulimit -f): the
    // write then fails, and the run reports it.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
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
    consoleIsTerminal_ = isatty(STDOUT_FILENO);
  }

  std::unique_ptr<File> OpenForReading(std::string_view name, SourceLocation where) override {
    return Open(name, {O_RDONLY, HostAccess::kOpenInput, nullptr}, where);
  }

  std::unique_ptr<File> OpenOrCreateForReading(std::string_view name,
                                               SourceLocation where) override {
    return Open(name, {O_RDONLY | O_CREAT, HostAccess::kOpenInput, nullptr}, where);
  }

  std::unique_ptr<File> OpenForWriting(std::string_view name, SourceLocation where) override {
    return Open(name, {O_WRONLY | O_CREAT, HostAccess::kOpenOutput, &written_}, where);
  }

  void SyncToDisk(SourceLocation where) override { written_.SyncAll(where); }

  bool CanRead(std::string_view name) override {
    if (CheckName(name) != NameVerdict::kUsable) return false;
    int fd = ::open(ResolveName(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
  }

  void WriteConsole(std::string_view text) override {
    std::string shown = ConsoleUtf8(text, consoleIsTerminal_);
    std::string_view bytes = shown;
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
    const std::vector<int> signals = EndingSignals();
    std::vector<struct sigaction> previous(signals.size());
    for (std::size_t i = 0; i < signals.size(); ++i) sigaction(signals[i], &restore, &previous[i]);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);  // TCSAFLUSH drops the keys typed so far
    char key;
    while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    for (std::size_t i = 0; i < signals.size(); ++i) sigaction(signals[i], &previous[i], nullptr);
  }

  Date Today() override {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }

 private:
  SyncList written_;
  bool consoleIsTerminal_ = false;
};

}  // namespace

std::unique_ptr<Host> MakeSystemHost() { return std::make_unique<PosixHost>(); }

}  // namespace galdern
