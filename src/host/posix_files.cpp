#include "host/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host_errors.h"
#include "host/posix_fd.h"
#include "host/posix_locks.h"
#include "host/posix_names.h"
#include "host/posix_processes.h"
#include "host/posix_walk.h"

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

FileKind KindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
  if (S_ISFIFO(info.st_mode)) return FileKind::kFifo;
  if (S_ISSOCK(info.st_mode)) return FileKind::kSocket;
  return FileKind::kDevice;
}

// What the walk found, as the run is told it.
Found FoundOf(Walked& walked) {
  Found found;
  found.hostName = walked.path;
  found.present = walked.present;
  if (walked.present) {
    found.identity = IdentityOf(walked.info);
    found.kind = KindOf(walked.info);
  }
  found.namesakes = std::move(walked.namesakes);
  return found;
}

// Whether the walk found nothing at all of that name: no entry in any letter case, its folder
// there. A link that leads nowhere is an entry.
bool NothingThere(const Walked& walked) {
  return walked.fault == WalkFault::kNone && !walked.present;
}

// The failure of a walk that has no file to hand over, for an access. A directory that could not
// be listed, taken for "no such entry", would have a second file created beside the real one: it
// is a failure of its own. A name that is there but leads to no file is a refusal of that file.
[[noreturn]] void RaiseWalkFailure(const Walked& walked, HostAccess access, SourceLocation where) {
  switch (walked.fault) {
    case WalkFault::kListing:
      RaiseHostError(walked.error, access, where, walked.path, kListing);
    case WalkFault::kDangling:
      RaiseFailure(OtherRefusal(access), where,
                   {walked.path, walked.Reason() + " (a link that leads to no file)"});
    case WalkFault::kNone:
      if (!walked.present) RaiseHostError(ENOENT, access, where, walked.path);
      break;
    case WalkFault::kSystem:
    case WalkFault::kRefused:
    case WalkFault::kLeased:
      break;
  }
  RaiseFailure(FailureForHostError(walked.error, access), where, {walked.path, walked.Reason()});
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

  // Keeps a report's descriptor, whose locks the caller has let go of, and the directory it was
  // created in unless that one is kept already.
  void Keep(Fd file, const std::string& path, Fd createdIn) {
    kept_.push_back({std::move(file), path, " (putting it on the disk)"});
    if (createdIn && !IsKept(createdIn.get())) {
      kept_.push_back({std::move(createdIn), path, " (putting its directory entry on the disk)"});
    }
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
  PosixFile(int fd, Found found, SyncList* written, Fd createdIn,
            std::chrono::milliseconds stallPatience)
      : fd_(fd),
        found_(std::move(found)),
        written_(written),
        createdIn_(std::move(createdIn)),
        stallPatience_(stallPatience) {
    ProcessOpenFiles().Add(found_.identity);
  }
  ~PosixFile() override {
    if (fd_ < 0) return;
    ::close(fd_);
    ProcessOpenFiles().Remove(found_.identity);
  }

  // Asked again, not taken from the open: the lock may have been waited for since, while its
  // holder wrote the file.
  std::uint64_t Size(SourceLocation where) override {
    struct stat info;
    if (fstat(fd_, &info) != 0) RaiseHostError(errno, HostAccess::kRead, where, found_.hostName);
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
        RaiseHostError(errno, HostAccess::kRead, where, found_.hostName);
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
        RaiseHostError(errno, HostAccess::kWrite, where, found_.hostName);
      }
      done += static_cast<std::size_t>(put);
    }
    atStart_ = atStart_ && done == 0;
    return done;
  }

  void Truncate(SourceLocation where) override {
    if (!IsDiskFile()) return;
    if (ftruncate(fd_, 0) != 0 || (!atStart_ && lseek(fd_, 0, SEEK_SET) != 0)) {
      RaiseHostError(errno, HostAccess::kWrite, where, found_.hostName);
    }
    atStart_ = true;
  }

  void Close(SourceLocation where) override {
    int fd = fd_;
    fd_ = -1;
    ProcessOpenFiles().Remove(found_.identity);
    if (written_ && IsDiskFile()) {
      // A report's descriptor stays open for the sync at the end of the run, which checks what
      // a close would tell; its locks go now.
      UnlockFile(fd);
      written_->Keep(Fd(fd), found_.hostName, std::move(createdIn_));
      return;
    }
    // After EINTR the descriptor is already gone on Linux; only a real fault counts.
    if (::close(fd) != 0 && errno != EINTR) {
      RaiseHostError(errno, HostAccess::kFinish, where, found_.hostName);
    }
  }

  const Found& found() const override { return found_; }

 private:
  // A FIFO or a device is written without blocking: one whose reader leaves it full for the
  // whole patience ends the run, one that keeps taking bytes gets them all. A pipe counts as
  // full until a whole page of it is free again, so a reader that takes a byte now and then
  // does not make room.
  void AwaitRoom(SourceLocation where) {
    if (WaitForRoom(fd_, Deadline(stallPatience_))) return;
    if (errno != 0) RaiseHostError(errno, HostAccess::kWrite, where, found_.hostName);
    stalled_ = true;
    RaiseFailure(FailureCode::kDeviceUnavailable, where,
                 {found_.hostName, "the pipe stayed full for " + DescribeWait(stallPatience_)});
  }

  int fd_;
  Found found_;
  bool stalled_ = false;  // its reader left it full for too long
  // Nothing was written since the open or the last Truncate: the position is the start (the
  // file is never read through its position).
  bool atStart_ = true;
  SyncList* written_;
  Fd createdIn_;
  std::chrono::milliseconds stallPatience_;
};

// Raises when the name is none the system can be handed.
void CheckUsable(std::string_view name, SourceLocation where) {
  if (std::optional<NameFault> fault = CheckName(name)) {
    RaiseFailure(fault->code, where, {std::string(name), std::string(fault->words)});
  }
}

class PosixFiles final : public Files {
 public:
  explicit PosixFiles(const Patience& patience) : patience_(patience) {}

  std::unique_ptr<File> Open(std::string_view name, Access access, SourceLocation where) override {
    std::optional<Probed> probed = std::exchange(probed_, std::nullopt);
    CheckUsable(name, where);
    bool reading = access != Access::kWrite;
    HostAccess doing = reading ? HostAccess::kOpenInput : HostAccess::kOpenOutput;
    LockWait wait{Deadline(patience_.lock), patience_.poll};
    // Without O_NONBLOCK a FIFO would hold the run in open until its other end came: a report
    // FIFO without a reader fails with ENXIO instead. The inputs are data files: a FIFO, a
    // device or a socket could keep the run waiting or feed it anything, and is never opened.
    WalkRequest request{reading ? O_RDONLY : O_WRONLY | O_CREAT, access == Access::kReadIfPresent,
                        reading};
    Walked walked = probed && access == Access::kRead && probed->name == name
                        ? std::move(probed->walked)
                        : WalkPastLeases(name, request, wait.deadline);
    if (walked.fault == WalkFault::kLeased) RaiseLocked(doing, where, walked.path);
    if (access == Access::kReadIfPresent && NothingThere(walked)) return nullptr;
    if (walked.fault != WalkFault::kNone || !walked.present) {
      RaiseWalkFailure(walked, doing, where);
    }
    if (reading && !S_ISREG(walked.info.st_mode)) {
      RaiseHostError(EACCES, doing, where, walked.path, " (not a regular file)");
    }
    const struct stat& info = walked.info;
    bool exclusive = !reading;
    bool heldHere = ProcessOpenFiles().Has(IdentityOf(info));
    if (S_ISREG(info.st_mode) && !heldHere && !LockFile(walked.file.get(), exclusive, wait)) {
      RaiseLocked(doing, where, walked.path, LockHolderOf(walked.file.get(), exclusive));
    }
    int fd = walked.file.Release();
    Fd createdIn = std::move(walked.createdIn);
    return std::make_unique<PosixFile>(fd, FoundOf(walked), reading ? nullptr : &written_,
                                       std::move(createdIn), patience_.stall);
  }

  Found Look(std::string_view name, Access access, SourceLocation where) override {
    probed_.reset();
    switch (access) {
      case Access::kRead:
      case Access::kReadIfPresent:
        return LookForReading(name, where);
      case Access::kWrite:
        return LookForWriting(name, where);
      case Access::kWay:
        break;
    }
    if (CheckName(name)) return {};
    Walked walked = Walk(name, {O_PATH, true}, ThisAccount());
    return FoundOf(walked);
  }

  void SyncToDisk(SourceLocation where) override { written_.SyncAll(where); }

  std::string WorkingDirectory() override {
    std::vector<char> name(4096);
    while (getcwd(name.data(), name.size()) == nullptr) {
      if (errno != ERANGE) return ".";
      name.resize(name.size() * 2);
    }
    return name.data();
  }

  bool OpensDriveNames() const override { return false; }

 private:
  // Locks do not keep an open out here, nor does a lease: a file another program holds is
  // readable, and the scan waits for it. A FIFO, a device or a socket is there: the scan's open
  // refuses it as no data file, which a sysop must see as such rather than as a missing file.
  Found LookForReading(std::string_view name, SourceLocation where) {
    if (std::optional<NameFault> fault = CheckName(name)) {
      Found unusable;
      unusable.hostName = name;
      unusable.reason = fault->words;
      return unusable;
    }
    Walked walked = Walk(name, {O_RDONLY, true, true}, ThisAccount());
    bool failed = walked.fault != WalkFault::kNone && walked.fault != WalkFault::kLeased;
    // The system could not tell: the file may well be there.
    if (failed && !MeansAbsent(walked.error)) {
      RaiseWalkFailure(walked, HostAccess::kOpenInput, where);
    }
    bool directory = walked.present && S_ISDIR(walked.info.st_mode);
    Found found = FoundOf(walked);
    found.readable = !failed && walked.present && !directory;
    if (directory) {
      found.reason = std::strerror(EISDIR);
    } else if (NothingThere(walked)) {
      found.reason = std::strerror(ENOENT);
    } else if (failed) {
      found.reason = walked.Reason();
      if (walked.fault == WalkFault::kListing) found.reason += kListing;
    }
    if (found.readable && walked.file && S_ISREG(walked.info.st_mode)) {
      probed_ = Probed{std::string(name), std::move(walked)};
    }
    return found;
  }

  // The access the open would be refused, the file's or its folder's for a new entry, and what
  // the night would meet in a file that is there.
  Found LookForWriting(std::string_view name, SourceLocation where) {
    CheckUsable(name, where);
    Walked walked = Walk(name, {O_PATH}, ThisAccount());
    const std::string& path = walked.path;
    auto fail = [&](int error) { RaiseHostError(error, HostAccess::kOpenOutput, where, path); };
    bool toMake = NothingThere(walked) || walked.fault == WalkFault::kDangling;
    if (!toMake && walked.fault != WalkFault::kNone) {
      RaiseWalkFailure(walked, HostAccess::kOpenOutput, where);
    }
    if (toMake) {
      if (faccessat(walked.Folder(), ".", W_OK | X_OK, AT_EACCESS) != 0) fail(errno);
      return FoundOf(walked);
    }
    if (S_ISDIR(walked.info.st_mode)) fail(EISDIR);
    if (faccessat(walked.Folder(), walked.entry.c_str(), W_OK, AT_EACCESS) != 0) fail(errno);
    Found found = FoundOf(walked);
    found.meets = WhatTheNightMeets(walked, where);
    return found;
  }

  // What a night's open and writes would meet in the file the walk found, raising as they
  // would: a FIFO's reader, a device's first answer to a write, another program's lock.
  std::string WhatTheNightMeets(const Walked& walked, SourceLocation where) {
    const struct stat& info = walked.info;
    const std::string& path = walked.path;
    // The entry the walk checked, opened again as the night would (never blocking, never taking
    // a terminal, following nothing).
    auto reopen = [&walked](int access) {
      return Fd(openat(walked.Folder(), walked.entry.c_str(),
                       access | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    };
    if (S_ISFIFO(info.st_mode)) {
      if (pid_t reader = FindFifoReader(info)) return "read by " + DescribeProcess(reader);
      // A reader still waiting in its open holds no descriptor yet, and another account's
      // reader may not be seen: only the night's own open tells. It is made and closed at once:
      // where no program reads, nothing notices it; a reader waiting to open the FIFO is woken
      // and finds it empty.
      Fd probe = reopen(O_WRONLY);
      if (!probe && errno == ENXIO) {
        RaiseHostError(ENXIO, HostAccess::kOpenOutput, where, path, " (a FIFO no program reads)");
      }
      if (!probe) RaiseHostError(errno, HostAccess::kOpenOutput, where, path);
      return "read by a program that was waiting to open it";
    }
    if (S_ISSOCK(info.st_mode)) {
      RaiseHostError(ENXIO, HostAccess::kOpenOutput, where, path, " (a socket)");
    }
    if (!S_ISREG(info.st_mode)) {
      // A device is opened as the night opens it and handed no bytes: one that refuses writes
      // (a full one, a read-only disk) says so at once.
      Fd device = reopen(O_WRONLY);
      if (!device) RaiseHostError(errno, HostAccess::kOpenOutput, where, path);
      if (write(device.get(), "", 0) < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        if (IsNoRoomError(errno)) {
          RaiseFailure(FailureCode::kDiskFull, where, {path, std::string(kNoRoomWords)});
        }
        RaiseHostError(errno, HostAccess::kWrite, where, path);
      }
      return {};
    }
    // The run's own open file takes no lock of its own in the night either.
    if (ProcessOpenFiles().Has(IdentityOf(info))) return {};
    // Opened for reading only, to ask about its locks; a file that may not be read is asked
    // about through the kernel's table of locks alone.
    Fd file = reopen(O_RDONLY);
    struct stat opened;
    bool same = file && fstat(file.get(), &opened) == 0 && IdentityOf(opened) == IdentityOf(info);
    HeldLock lock = LockHeldNow(same ? file.get() : -1, info);
    if (lock.held) {
      RaiseFailure(FailureForHostError(EWOULDBLOCK, HostAccess::kOpenOutput), where,
                   {path, LockedNowWords(lock.holder, patience_.lock)});
    }
    return {};
  }

  // holder: who holds the lock, where the system says it ("pid 4242, dosemu").
  [[noreturn]] void RaiseLocked(HostAccess access, SourceLocation where, const std::string& path,
                                const std::string& holder = {}) {
    RaiseFailure(FailureForHostError(EWOULDBLOCK, access), where,
                 {path, LockedWords(holder, patience_.lock)});
  }

  // A regular file that a lease holder (a file server for its client) has not given back is
  // refused at once; the open has told the holder, who gives it back within moments. It is
  // asked again until the deadline.
  static Walked WalkPastLeases(std::string_view name, const WalkRequest& request,
                               const Deadline& deadline) {
    for (;;) {
      Walked walked = Walk(name, request, ThisAccount());
      if (walked.fault != WalkFault::kLeased || deadline.Passed()) return walked;
      std::this_thread::sleep_for(kLockRetryInterval);
    }
  }

  Patience patience_;
  SyncList written_;
  // The file a look for reading opened, kept for the open of the same name that comes next (the
  // user file's probe, then its scan): the file is walked to and opened once, and the one read
  // is the one the probe judged. Any other look or open lets it go.
  struct Probed {
    std::string name;
    Walked walked;
  };
  std::optional<Probed> probed_;
};

}  // namespace

std::unique_ptr<Files> MakePosixFiles(const Patience& patience) {
  return std::make_unique<PosixFiles>(patience);
}

}  // namespace galdern
