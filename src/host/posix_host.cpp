#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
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

[[noreturn]] void RaiseHostError(int error, HostAccess access, SourceLocation where,
                                 const std::string& path, std::string_view doing = {}) {
  RaiseFailure(FailureForHostError(error, access), where,
               {path, std::string(std::strerror(error)) + std::string(doing)});
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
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

  // False, with errno set, when no descriptor is left to keep. The duplicate keeps the file
  // open, not its fcntl lock, which the close of the original releases; the caller releases
  // the flock, which the duplicate would keep.
  bool Keep(int fd, dev_t device, const std::string& path) {
    auto same = [device](const Kept& kept) { return kept.device == device; };
    if (std::any_of(kept_.begin(), kept_.end(), same)) return true;
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    kept_.push_back({device, copy, path});
    return true;
  }

  void SyncAll(SourceLocation where) {
    for (const Kept& kept : kept_) {
      // File systems that cannot be synced (proc, some FUSE mounts) need not be.
      if (syncfs(kept.fd) != 0 && errno != EINVAL && errno != EROFS) {
        int error = errno;
        std::string path = kept.path;
        CloseAll();
        RaiseHostError(error, HostAccess::kFinish, where, path, " (syncing its file system)");
      }
    }
    CloseAll();
  }

 private:
  void CloseAll() {
    for (const Kept& kept : kept_) ::close(kept.fd);
    kept_.clear();
  }

  struct Kept {
    dev_t device;
    int fd;
    std::string path;  // the report it was kept from, for the diagnostic
  };
  std::vector<Kept> kept_;
};

// The files this process has open: a second open of one of them skips the flock, which the
// first holds already and which would refuse us as if another program held it, so that the
// caller's identity check can tell what it is.
class OpenFiles {
 public:
  bool Has(const FileIdentity& identity) const {
    return std::find(open_.begin(), open_.end(), identity) != open_.end();
  }
  void Add(const FileIdentity& identity) { open_.push_back(identity); }
  void Remove(const FileIdentity& identity) {
    auto it = std::find(open_.begin(), open_.end(), identity);
    if (it != open_.end()) open_.erase(it);
  }

 private:
  std::vector<FileIdentity> open_;
};

OpenFiles g_openFiles;

class PosixFile final : public File {
 public:
  // written: where the file's descriptor goes for the end-of-run sync, for a report file.
  PosixFile(int fd, std::string path, const struct stat& info, bool created, SyncList* written)
      : fd_(fd),
        path_(std::move(path)),
        regular_(S_ISREG(info.st_mode)),
        created_(created),
        device_(info.st_dev),
        identity_(IdentityOf(info)),
        written_(written) {
    g_openFiles.Add(identity_);
  }
  ~PosixFile() override {
    if (fd_ < 0) return;
    ::close(fd_);
    g_openFiles.Remove(identity_);
  }

  std::uint64_t Size(SourceLocation where) override {
    struct stat info;
    if (fstat(fd_, &info) != 0) RaiseHostError(errno, HostAccess::kRead, where, path_);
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
        RaiseHostError(errno, HostAccess::kRead, where, path_);
      }
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  std::size_t Write(std::span<const char> bytes, SourceLocation where) override {
    // The run has failed at this FIFO already; closing it must not wait the same time again.
    if (stalled_) return bytes.size();
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put == 0) break;
      if (put < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          AwaitRoom(where);
          continue;
        }
        // EFBIG: the file-size limit (ulimit -f) is a full disk for this file.
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
        RaiseHostError(errno, HostAccess::kWrite, where, path_);
      }
      done += static_cast<std::size_t>(put);
    }
    return done;
  }

  void Truncate(SourceLocation where) override {
    if (!regular_) return;
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) {
      RaiseHostError(errno, HostAccess::kWrite, where, path_);
    }
  }

  void Close(SourceLocation where) override {
    int fd = fd_;
    fd_ = -1;
    g_openFiles.Remove(identity_);
    bool kept = !written_ || !regular_ || written_->Keep(fd, device_, path_);
    int keepError = errno;
    if (written_) flock(fd, LOCK_UN);  // a kept copy of a report would hold it; an input has none
    // After EINTR the descriptor is already gone on Linux; only a real fault counts.
    if (::close(fd) != 0 && errno != EINTR) {
      RaiseHostError(errno, HostAccess::kFinish, where, path_);
    }
    if (!kept) RaiseHostError(keepError, HostAccess::kFinish, where, path_);
  }

  FileIdentity Identity() const override { return identity_; }
  bool WasCreated() const override { return created_; }
  bool IsDiskFile() const override { return regular_; }

 private:
  // A FIFO or a device is written without blocking: a reader that takes nothing for as long as
  // a lock is waited for ends the run, one that keeps taking bytes gets them all.
  void AwaitRoom(SourceLocation where) {
    struct pollfd room = {fd_, POLLOUT, 0};
    auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      int ready = poll(&room, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (ready > 0) return;
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) RaiseHostError(errno, HostAccess::kWrite, where, path_);
      stalled_ = true;
      RaiseFailure(FailureCode::kDeviceUnavailable, where,
                   {path_, "its reader took nothing for " + std::to_string(kLockPatience.count()) +
                               " seconds"});
    }
  }

  int fd_;
  std::string path_;
  bool regular_;
  bool created_;
  bool stalled_ = false;  // its reader took nothing for too long
  dev_t device_;
  FileIdentity identity_;
  SyncList* written_;
};

// Why a name cannot be handed to the system, or nothing when it can.
std::optional<std::pair<FailureCode, std::string_view>> NameFault(std::string_view name) {
  switch (CheckName(name)) {
    case NameVerdict::kDriveLetter:
      return {{FailureCode::kDeviceUnavailable, "a DOS drive that this system does not have"}};
    case NameVerdict::kNetworkName:
      return {{FailureCode::kDeviceUnavailable, "a network name, not a path of this system"}};
    case NameVerdict::kBadName:
      return {{FailureCode::kBadFileName, "a byte that DOS file names may not hold"}};
    case NameVerdict::kUsable:
      break;
  }
  return std::nullopt;
}

// The path of a name to open. A directory that had to be listed but could not be read fails
// the open: taken for "no such entry" it would create a second file beside the real one.
std::string UsablePath(std::string_view name, HostAccess access, SourceLocation where) {
  if (auto fault = NameFault(name)) {
    RaiseFailure(fault->first, where, {std::string(name), std::string(fault->second)});
  }
  NameLookup lookup = LookUpName(name);
  if (lookup.error != 0) {
    RaiseHostError(lookup.error, access, where, lookup.directory, " (listing the directory)");
  }
  return lookup.path;
}

// While a lock is waited for, SIGALRM interrupts the blocking request every tick, so that the
// wait can end at its deadline: a signal that came just before the request began only costs
// one tick. The previous handler and timer are given back.
class LockWaitClock {
 public:
  LockWaitClock() {
    struct sigaction tick = {};
    tick.sa_handler = [](int) {};  // no SA_RESTART: the request returns EINTR
    sigaction(SIGALRM, &tick, &previousAction_);
    struct itimerval every = {{0, kTickMicroseconds}, {0, kTickMicroseconds}};
    setitimer(ITIMER_REAL, &every, &previousTimer_);
  }
  ~LockWaitClock() {
    setitimer(ITIMER_REAL, &previousTimer_, nullptr);
    sigaction(SIGALRM, &previousAction_, nullptr);
  }
  LockWaitClock(const LockWaitClock&) = delete;
  LockWaitClock& operator=(const LockWaitClock&) = delete;

 private:
  static constexpr suseconds_t kTickMicroseconds = 50'000;
  struct sigaction previousAction_ = {};
  struct itimerval previousTimer_ = {};
};

// One kind of lock: asked for without waiting first, then, if another program holds it, with a
// blocking request until the deadline, so that the run gets in at the first release however
// briefly the other program lets go. A file system without that kind of lock refuses nothing.
template <typename Request>
bool TakeLock(Request request, std::chrono::steady_clock::time_point deadline,
              std::optional<LockWaitClock>& clock) {
  if (request(false) == 0) return true;
  if (errno != EAGAIN && errno != EACCES && errno != EWOULDBLOCK) return true;
  if (!clock) clock.emplace();
  for (;;) {
    if (request(true) == 0) return true;
    if (errno == EDEADLK) {  // the kernel saw a cycle of waiters: let it clear, then ask again
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (errno != EINTR) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// Takes the locks that keep writers out (readers out too, for a report), as a file locked or
// shared against this access would on the BBS's own system: an fcntl lock, which DOS emulators
// and Samba take, and a flock, which flock(1) in a sysop's script takes. Both are held while
// the file is open; both are waited for within one deadline.
bool LockFile(int fd, bool exclusive, bool flockHeld) {
  auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  std::optional<LockWaitClock> clock;  // only when a lock must be waited for
  struct flock lock = {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;  // and l_len 0: the whole file, however it grows
  auto fcntlLock = [&](bool wait) { return fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock); };
  auto flockLock = [&](bool wait) {
    return flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB));
  };
  return TakeLock(fcntlLock, deadline, clock) &&
         (flockHeld || TakeLock(flockLock, deadline, clock));
}

// Opens path, creating it when the request allows; created tells whether this open made it. A
// name that exists to O_EXCL but not to a plain open is a dangling symbolic link: the open
// through it creates its target, which counts as not made here, so nothing removes it later.
int OpenPath(const std::string& path, int flags, bool& created) {
  constexpr int kAlways = O_CLOEXEC | O_NONBLOCK;
  created = false;
  int fd = ::open(path.c_str(), (flags & ~O_CREAT) | kAlways);
  if (fd >= 0 || errno != ENOENT || !(flags & O_CREAT)) return fd;
  fd = ::open(path.c_str(), flags | O_EXCL | kAlways, 0666);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  if (errno != EEXIST) return fd;
  return ::open(path.c_str(), flags | kAlways, 0666);
}

struct OpenRequest {
  int flags;          // O_RDONLY or O_WRONLY, with O_CREAT when a missing file is made
  HostAccess access;  // kOpenInput or kOpenOutput
  SyncList* written;  // a report file, to be synced at the end of the run
};

std::unique_ptr<File> Open(std::string_view name, const OpenRequest& request,
                           SourceLocation where) {
  std::string path = UsablePath(name, request.access, where);
  // Without O_NONBLOCK a FIFO would hold the run in open until its other end came: a report
  // FIFO without a reader fails with ENXIO instead, a FIFO input is refused below.
  bool created = false;
  int fd = OpenPath(path, request.flags, created);
  if (fd < 0) RaiseHostError(errno, request.access, where, path);
  auto fail = [fd, &request, where, &path](int error, std::string_view doing = {}) {
    ::close(fd);
    RaiseHostError(error, request.access, where, path, doing);
  };
  struct stat info;
  if (fstat(fd, &info) != 0) fail(errno);
  // The inputs are data files. A directory opens for reading (for writing the system refuses
  // it itself); a FIFO or a device could keep the run waiting or feed it anything.
  if (request.access == HostAccess::kOpenInput && !S_ISREG(info.st_mode)) {
    fail(EACCES, " (not a regular file)");
  }
  bool alreadyOpen = g_openFiles.Has(IdentityOf(info));
  if (S_ISREG(info.st_mode) &&
      !LockFile(fd, request.access == HostAccess::kOpenOutput, alreadyOpen)) {
    ::close(fd);
    RaiseFailure(FailureForHostError(EWOULDBLOCK, request.access), where,
                 {path, "locked by another program for " + std::to_string(kLockPatience.count()) +
                            " seconds"});
  }
  return std::make_unique<PosixFile>(fd, path, info, created, request.written);
}

// Writes all of bytes to a standard descriptor; one that cannot take them is ignored.
void WriteAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Restores the terminal when a signal ends or stops the key wait.
struct termios g_savedTerminal;
struct termios g_keyTerminal;  // the terminal as the key wait sets it

void RestoreTerminalAndDie(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A stop (Ctrl-Z, or a background job's terminal access) gives the terminal back as it was,
// stops, and takes it again for the key wait when the job is continued, as full-screen programs
// do.
void RestoreTerminalAndStop(int signal) {
  int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  struct sigaction original = {};
  struct sigaction stopping = {};
  stopping.sa_handler = SIG_DFL;
  sigaction(signal, &stopping, &original);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);  // stops here until SIGCONT
  sigaction(signal, &original, nullptr);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_keyTerminal);
  errno = savedErrno;
}

std::vector<int> StoppingSignals() { return {SIGTSTP, SIGTTIN, SIGTTOU}; }

// Every signal whose default action ends the process and that may come from outside while the
// run waits for a key, sent with kill as well as raised by a fault. SIGPIPE and SIGXFSZ are
// ignored for the whole run.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSYS,  SIGABRT,
                              SIGTRAP,   SIGBUS,  SIGSEGV, SIGFPE,  SIGILL};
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

  ReadProbe ProbeForReading(std::string_view name) override {
    if (auto fault = NameFault(name)) return {false, std::string(name), std::string(fault->second)};
    NameLookup lookup = LookUpName(name);
    if (lookup.error != 0) {
      return {false, lookup.directory,
              std::string(std::strerror(lookup.error)) + " (listing the directory)"};
    }
    const std::string& path = lookup.path;
    // Locks do not keep an open out here: a locked file is present, and the scan waits for it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {false, path, std::strerror(errno)};
    struct stat info;
    bool directory = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    // A FIFO or a device is there: the scan's open refuses it as no data file, which a sysop
    // must see as such rather than as a missing file.
    return {!directory, path, directory ? "Is a directory" : ""};
  }

  void RemoveCreatedFile(std::string_view name, FileIdentity identity) override {
    if (CheckName(name) != NameVerdict::kUsable) return;
    NameLookup lookup = LookUpName(name);
    if (lookup.error != 0) return;
    const std::string& path = lookup.path;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0) return;
    if (IdentityOf(info) == identity) ::unlink(path.c_str());
  }

  std::vector<std::string> MatchingNames(std::string_view name) override {
    if (CheckName(name) != NameVerdict::kUsable) return {};
    return galdern::MatchingNames(name);
  }

  ~PosixHost() override { FlushConsole(); }

  void WriteToConsole(std::string_view text) override {
    ShowOnConsole(ConsoleUtf8(text, consoleIsTerminal_));
  }

  void WriteTextToConsole(std::string_view text) override { ShowOnConsole(ConsoleTextUtf8(text)); }

  // The names in a diagnostic come from the BBS's files: no byte of the line acts.
  void WriteDiagnostic(std::string_view line) override {
    WriteAll(STDERR_FILENO, ConsoleTextUtf8(line) + "\n");
  }

  bool ConsoleIsInteractive() override { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

  void WaitForKey() override {
    FlushConsole();
    if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    g_keyTerminal = g_savedTerminal;
    g_keyTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    g_keyTerminal.c_cc[VMIN] = 1;
    g_keyTerminal.c_cc[VTIME] = 0;
    struct sigaction restore = {};
    restore.sa_handler = RestoreTerminalAndDie;
    struct sigaction stop = {};
    stop.sa_handler = RestoreTerminalAndStop;
    stop.sa_flags = SA_RESTART;  // the key wait goes on after a stop
    std::vector<std::pair<int, const struct sigaction*>> handlers;
    for (int signal : EndingSignals()) handlers.emplace_back(signal, &restore);
    for (int signal : StoppingSignals()) handlers.emplace_back(signal, &stop);
    std::vector<struct sigaction> previous(handlers.size());
    for (std::size_t i = 0; i < handlers.size(); ++i) {
      sigaction(handlers[i].first, handlers[i].second, &previous[i]);
    }
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_keyTerminal);  // TCSAFLUSH drops the keys typed so far
    char key;
    while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    for (std::size_t i = 0; i < handlers.size(); ++i) {
      sigaction(handlers[i].first, &previous[i], nullptr);
    }
  }

  Date Today() override {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }

 private:
  // A console line is written whole, in one write, when it ends: a line that is built of several
  // pieces (a progress line and its file name) costs one system call, and a log never holds
  // half a line of a run that goes on.
  void ShowOnConsole(std::string utf8) {
    pendingLine_ += utf8;
    if (pendingLine_.ends_with('\n')) FlushConsole();
  }
  void FlushConsole() {
    WriteAll(STDOUT_FILENO, pendingLine_);
    pendingLine_.clear();
  }

  SyncList written_;
  bool consoleIsTerminal_ = false;
  std::string pendingLine_;
};

}  // namespace

std::unique_ptr<Host> MakeSystemHost() { return std::make_unique<PosixHost>(); }

void WriteLastResort(std::string_view toOutput, std::string_view toError) noexcept {
  WriteAll(STDOUT_FILENO, toOutput);
  WriteAll(STDERR_FILENO, toError);
}

}  // namespace galdern
