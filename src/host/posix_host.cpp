#include "host/posix_host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/console_utf8.h"
#include "host/host_errors.h"
#include "host/posix_console.h"
#include "host/posix_locks.h"
#include "host/posix_names.h"
#include "host/posix_open.h"
#include "host/posix_terminal.h"

// A 32-bit build needs the large-file and 64-bit time interfaces (the build asks for them): without
// them stat and readdir fail on a large file system and the date ends in 2038.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8 && sizeof(time_t) == 8);

namespace galdern {
namespace {

constexpr std::string_view kListing = " (listing the directory)";

[[noreturn]] void RaiseHostError(int error, HostAccess access, SourceLocation where,
                                 const std::string& path, std::string_view doing = {}) {
  RaiseFailure(FailureForHostError(error, access), where,
               {path, std::string(std::strerror(error)) + std::string(doing)});
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

void StartWriteback(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;  // no such call here: the fsyncs alone
#endif
}

// Descriptors of what the run wrote, kept past the reports' close: each report file, and the
// directory of each report the run created, for its new entry. The end of the run puts exactly
// these on the disk, through the descriptors, without opening any file by name again; a sync of
// their file system would also wait for every other program's unwritten data there (a DOS
// emulator's disk image, the BBS's logs) and force it out.
class SyncList {
 public:
  SyncList() = default;
  SyncList(const SyncList&) = delete;
  SyncList& operator=(const SyncList&) = delete;

  // Keeps a copy of fd, and the directory it was created in unless that one is kept already.
  // False, with errno set, when no descriptor is left to keep. The copy shares the file's open
  // description, and with it its locks: the caller lets go of them before the close.
  bool Keep(int fd, const std::string& path, Fd createdIn) {
    Fd copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy) return false;
    kept_.push_back({std::move(copy), path, " (putting it on the disk)"});
    if (createdIn && !IsKept(createdIn.get())) {
      kept_.push_back({std::move(createdIn), path, " (putting its directory entry on the disk)"});
    }
    return true;
  }

  void SyncAll(SourceLocation where) {
    std::vector<Kept> kept = std::move(kept_);
    kept_.clear();
    // The writeback of every file starts first, so that a journal takes them all in one or two
    // commits instead of one each; only a hint, whose refusal (EINVAL, ENOSYS, ESPIPE: a file
    // system or a file without it) changes nothing: the checked fsyncs decide.
    for (const Kept& one : kept) StartWriteback(one.fd.get());
    for (const Kept& one : kept) {
      // Files that cannot be synced (proc, some FUSE mounts) need not be. A read-only file
      // system is no such excuse: these files were just written there, so it turned read-only
      // since (an ext4 that aborted its journal), and what was written may be lost.
      if (fsync(one.fd.get()) != 0 && errno != EINVAL) {
        RaiseHostError(errno, HostAccess::kFinish, where, one.path, one.doing);
      }
    }
  }

 private:
  bool IsKept(int directory) const {
    struct stat info;
    if (fstat(directory, &info) != 0) return false;
    return std::any_of(kept_.begin(), kept_.end(), [&info](const Kept& kept) {
      struct stat other;
      return fstat(kept.fd.get(), &other) == 0 && IdentityOf(other) == IdentityOf(info);
    });
  }

  struct Kept {
    Fd fd;
    std::string path;  // the report, for the diagnostic
    std::string_view doing;
  };
  std::vector<Kept> kept_;
};

class PosixFile final : public File {
 public:
  // written: where the file's descriptor goes for the end-of-run sync, for a report file;
  // createdIn: the directory of a report the run created.
  PosixFile(int fd, std::string path, const struct stat& info, SyncList* written, Fd createdIn,
            std::chrono::milliseconds stallPatience)
      : fd_(fd),
        path_(std::move(path)),
        regular_(S_ISREG(info.st_mode)),
        identity_(IdentityOf(info)),
        written_(written),
        createdIn_(std::move(createdIn)),
        stallPatience_(stallPatience) {
    ProcessOpenFiles().Add(identity_);
  }
  ~PosixFile() override {
    if (fd_ < 0) return;
    ::close(fd_);
    ProcessOpenFiles().Remove(identity_);
  }

  // Asked again, not taken from the open: the lock may have been waited for since, while its
  // holder wrote the file.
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
        if (IsNoRoomError(errno)) break;  // a full disk, a quota, or the file-size limit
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
    ProcessOpenFiles().Remove(identity_);
    bool synced = written_ && regular_;
    bool kept = !synced || written_->Keep(fd, path_, std::move(createdIn_));
    int keepError = errno;
    // The copy kept for the sync would hold the report's locks past its close; without a copy
    // the close lets go of them.
    if (synced) UnlockFile(fd);
    // After EINTR the descriptor is already gone on Linux; only a real fault counts.
    if (::close(fd) != 0 && errno != EINTR) {
      RaiseHostError(errno, HostAccess::kFinish, where, path_);
    }
    if (!kept) RaiseHostError(keepError, HostAccess::kFinish, where, path_);
  }

  FileIdentity Identity() const override { return identity_; }
  std::string HostName() const override { return path_; }
  bool IsDiskFile() const override { return regular_; }

 private:
  // A FIFO or a device is written without blocking: one whose reader leaves it full for the
  // whole patience ends the run, one that keeps taking bytes gets them all. A pipe counts as
  // full until a whole page of it is free again, so a reader that takes a byte now and then
  // does not make room.
  void AwaitRoom(SourceLocation where) {
    if (WaitForRoom(fd_, Deadline(stallPatience_))) return;
    if (errno != 0) RaiseHostError(errno, HostAccess::kWrite, where, path_);
    stalled_ = true;
    RaiseFailure(FailureCode::kDeviceUnavailable, where,
                 {path_, "the pipe stayed full for " + DescribeWait(stallPatience_)});
  }

  int fd_;
  std::string path_;
  bool regular_;
  bool stalled_ = false;  // its reader left it full for too long
  FileIdentity identity_;
  SyncList* written_;
  Fd createdIn_;
  std::chrono::milliseconds stallPatience_;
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

// Raises when the name is none this host can open.
void CheckUsable(std::string_view name, SourceLocation where) {
  if (auto fault = NameFault(name)) {
    RaiseFailure(fault->first, where, {std::string(name), std::string(fault->second)});
  }
}

// The errors of an open that say the name leads to no file we may read: the probe's "absent".
// Every other one means the system could not tell.
bool MeansAbsent(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ELOOP:
    case ENAMETOOLONG:
    case EISDIR:
      return true;
    default:
      return false;
  }
}

// The words for an open that failed: why a link was not followed, or the system's.
std::string ReasonFor(const OpenedPath& opened) {
  return opened.refusal.empty() ? std::strerror(opened.error) : opened.refusal;
}

struct OpenRequest {
  int flags;               // O_RDONLY, or O_WRONLY | O_CREAT for a report
  HostAccess access;       // kOpenInput or kOpenOutput
  SyncList* written;       // a report file, to be synced at the end of the run
  bool ifPresent = false;  // a name that leads to nothing gives no file, not a failure
};

class PosixHost final : public Host {
 public:
  explicit PosixHost(const Patience& patience) : patience_(patience) {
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
  ~PosixHost() override { FlushConsole(); }

  std::unique_ptr<File> OpenForReading(std::string_view name, SourceLocation where) override {
    return Open(name, {O_RDONLY, HostAccess::kOpenInput, nullptr}, where);
  }

  std::unique_ptr<File> OpenIfPresent(std::string_view name, SourceLocation where) override {
    return Open(name, {O_RDONLY, HostAccess::kOpenInput, nullptr, true}, where);
  }

  std::unique_ptr<File> OpenForWriting(std::string_view name, SourceLocation where) override {
    return Open(name, {O_WRONLY | O_CREAT, HostAccess::kOpenOutput, &written_}, where);
  }

  void SyncToDisk(SourceLocation where) override { written_.SyncAll(where); }

  ReadProbe ProbeForReading(std::string_view name, SourceLocation where) override {
    if (auto fault = NameFault(name)) return {false, std::string(name), std::string(fault->second)};
    // Locks do not keep an open out here, nor does a lease: a file another program holds is
    // present, and the scan waits for it.
    OpenedPath opened = Walk(name, O_RDONLY);
    const std::string& path = opened.path;
    if (opened.listing) {
      if (!MeansAbsent(opened.error)) {
        RaiseHostError(opened.error, HostAccess::kOpenInput, where, path, kListing);
      }
      return {false, path, std::strerror(opened.error) + std::string(kListing)};
    }
    if (opened.leased) return {true, path, ""};
    if (!opened.file) {
      if (!MeansAbsent(opened.error))
        RaiseHostError(opened.error, HostAccess::kOpenInput, where, path);
      return {false, path, ReasonFor(opened)};
    }
    // A FIFO or a device is there: the scan's open refuses it as no data file, which a sysop
    // must see as such rather than as a missing file.
    if (S_ISDIR(opened.info.st_mode)) return {false, path, std::strerror(EISDIR)};
    return {true, path, ""};
  }

  WriteProbe ProbeForWriting(std::string_view name, SourceLocation where) override {
    CheckUsable(name, where);
    OpenedPath found = Walk(name, O_PATH);
    const std::string& path = found.path;
    auto fail = [&](int error) { RaiseHostError(error, HostAccess::kOpenOutput, where, path); };
    if (!found.file && !found.absent) RaiseOpenFailure(found, HostAccess::kOpenOutput, where);
    // The access the open would be refused: the file's, or its folder's for a new entry.
    if (found.absent) {
      if (faccessat(found.Folder(), ".", W_OK | X_OK, AT_EACCESS) != 0) fail(errno);
      return {path, false, {}};
    }
    if (S_ISDIR(found.info.st_mode)) fail(EISDIR);
    if (faccessat(found.Folder(), found.entry.c_str(), W_OK, AT_EACCESS) != 0) fail(errno);
    return {path, true, IdentityOf(found.info)};
  }

  std::string WorkingDirectory() override {
    std::vector<char> name(4096);
    while (getcwd(name.data(), name.size()) == nullptr) {
      if (errno != ERANGE) return ".";
      name.resize(name.size() * 2);
    }
    return name.data();
  }

  // What the last walk of the name found, when the run has read it already; else what a walk to
  // it finds now (the reports' folder, before the reports are made).
  std::vector<NameChoice> Namesakes(std::string_view name) override {
    if (CheckName(name) != NameVerdict::kUsable) return {};
    auto walked = namesakes_.find(name);
    if (walked != namesakes_.end()) return walked->second;
    return OpenPath(name, O_PATH, geteuid(), true).namesakes;
  }

  void WriteToConsole(std::string_view text) override {
    ShowOnConsole(ConsoleUtf8(text, consoleIsTerminal_));
  }

  void WriteTextToConsole(std::string_view text) override { ShowOnConsole(ConsoleTextUtf8(text)); }

  void WriteDiagnostic(const Diagnostic& line) override {
    std::string utf8;
    for (const DiagnosticPiece& piece : line) {
      utf8 += piece.systemText ? SystemTextUtf8(piece.text) : ConsoleTextUtf8(piece.text);
    }
    console_.Write(STDERR_FILENO, utf8 + "\n");
  }

  bool ConsoleIsInteractive() override { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

  void WaitForKey() override {
    FlushConsole();
    WaitForKeyOnTerminal();
  }

  Date Today() override {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }

 private:
  // Opens the file a name leads to, waiting within the lock patience for another program's
  // lease and locks on it.
  std::unique_ptr<File> Open(std::string_view name, const OpenRequest& request,
                             SourceLocation where) {
    CheckUsable(name, where);
    LockWait wait{Deadline(patience_.lock), patience_.poll};
    // Without O_NONBLOCK a FIFO would hold the run in open until its other end came: a report
    // FIFO without a reader fails with ENXIO instead, a FIFO input is refused below.
    OpenedPath opened = OpenPastLeases(name, request.flags, wait.deadline);
    const std::string& path = opened.path;
    if (opened.leased) RaiseLocked(request.access, where, path);
    bool absent = !opened.listing && opened.error == ENOENT;
    if (!opened.file && request.ifPresent && absent) return nullptr;
    if (!opened.file) RaiseOpenFailure(opened, request.access, where);
    const struct stat& info = opened.info;
    // The inputs are data files. A directory opens for reading (for writing the system refuses
    // it itself); a FIFO or a device could keep the run waiting or feed it anything.
    if (request.access == HostAccess::kOpenInput && !S_ISREG(info.st_mode)) {
      RaiseHostError(EACCES, request.access, where, path, " (not a regular file)");
    }
    bool exclusive = request.access == HostAccess::kOpenOutput;
    bool heldHere = ProcessOpenFiles().Has(IdentityOf(info));
    if (S_ISREG(info.st_mode) && !heldHere &&
        !LockFile(opened.file.get(), opened.Folder(), exclusive, wait)) {
      RaiseLocked(request.access, where, path, LockHolderOf(opened.file.get(), exclusive));
    }
    return std::make_unique<PosixFile>(opened.file.Release(), path, info, request.written,
                                       std::move(opened.createdIn), patience_.stall);
  }

  // A walk that found no file to open. Taken for "no such entry", a directory that could not be
  // listed would have a second file created beside the real one: it is a failure of its own.
  [[noreturn]] static void RaiseOpenFailure(const OpenedPath& opened, HostAccess access,
                                            SourceLocation where) {
    if (opened.listing) RaiseHostError(opened.error, access, where, opened.path, kListing);
    RaiseFailure(FailureForHostError(opened.error, access), where,
                 {opened.path, ReasonFor(opened)});
  }

  // holder: who holds the lock, where the system says it ("pid 4242, dosemu").
  [[noreturn]] void RaiseLocked(HostAccess access, SourceLocation where, const std::string& path,
                                const std::string& holder = {}) {
    RaiseFailure(FailureForHostError(EWOULDBLOCK, access), where,
                 {path, "locked by another program" + (holder.empty() ? "" : " (" + holder + ")") +
                            " for " + DescribeWait(patience_.lock)});
  }

  // Walks to the name and opens it. The first walk to a name the run reads notes the namesakes
  // it passed, for Namesakes; later ones (the scan after the probe) list no folder for them.
  OpenedPath Walk(std::string_view name, int flags) {
    bool noting = (flags & (O_ACCMODE | O_PATH)) == O_RDONLY && !namesakes_.contains(name);
    OpenedPath opened = OpenPath(name, flags, geteuid(), noting);
    if (noting) namesakes_.emplace(std::string(name), opened.namesakes);
    return opened;
  }

  // A regular file that a lease holder (a file server for its client) has not given back is
  // refused at once; the open has told the holder, who gives it back within moments. It is
  // asked again until the deadline.
  OpenedPath OpenPastLeases(std::string_view name, int flags, const Deadline& deadline) {
    for (;;) {
      OpenedPath opened = Walk(name, flags);
      if (!opened.leased || deadline.Passed()) return opened;
      std::this_thread::sleep_for(kLockRetryInterval);
    }
  }

  // A console line is written whole, in one write, when it ends: a line that is built of several
  // pieces (a progress line and its file name) costs one system call, and a log never holds
  // half a line of a run that goes on.
  void ShowOnConsole(std::string utf8) {
    pendingLine_ += utf8;
    if (pendingLine_.ends_with('\n')) FlushConsole();
  }
  void FlushConsole() {
    console_.Write(STDOUT_FILENO, pendingLine_);
    pendingLine_.clear();
  }

  Patience patience_;
  ConsoleOutput console_{patience_.stall, patience_.poll};
  SyncList written_;
  bool consoleIsTerminal_ = false;
  std::string pendingLine_;
  std::map<std::string, std::vector<NameChoice>, std::less<>> namesakes_;  // by name walked
};

}  // namespace

std::unique_ptr<Host> MakePosixHost(const Patience& patience) {
  return std::make_unique<PosixHost>(patience);
}

std::unique_ptr<Host> MakeSystemHost() { return MakePosixHost(Patience{}); }

void WriteLastResort(std::string_view toOutput, std::string_view toError) noexcept {
  ConsoleOutput console(Patience{}.stall, false);
  console.Write(STDOUT_FILENO, toOutput);
  console.Write(STDERR_FILENO, toError);
}

}  // namespace galdern
