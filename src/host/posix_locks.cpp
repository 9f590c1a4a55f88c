#include "host/posix_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "host/host_errors.h"
#include "host/patience.h"
#include "host/posix_fd.h"
#include "host/posix_interrupter.h"
#include "host/posix_processes.h"

namespace galdern {
namespace {

// One kind of lock: asked for without waiting first; when another program holds it, asked for
// again until the deadline, with a blocking request that the ticks interrupt, so that the run
// gets in at the first release however briefly the other program lets go. Without ticks (the
// system had none to give, or the caller polls) the requests do not block.
//
// A refusal of the first request but "held" (ENOLCK on a mount without a lock manager,
// EOPNOTSUPP, EINVAL) means the file system has no such lock, which then refuses nothing. Once
// the lock was seen held, every refusal (a cycle of waiters, a lock manager that lost its state,
// no memory) is asked again shortly: the run never goes on without a lock another program held.
template <typename Request>
bool TakeLock(Request request, const LockWait& wait, std::optional<Interrupter>& ticks) {
  if (request(false) == 0) return true;
  if (!LockHeldByAnother(errno)) return true;
  if (!ticks && !wait.poll) ticks.emplace();
  bool blocking = ticks && ticks->armed();
  for (;;) {
    if (request(blocking) == 0) return true;
    if (errno != EINTR) std::this_thread::sleep_for(kLockRetryInterval);
    if (wait.deadline.Passed()) return false;
  }
}

struct flock WholeFile(short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;  // with l_start and l_len 0: the whole file, however it grows
  lock.l_pid = 0;            // an open-file-description lock names no process
  return lock;
}

// Open-file-description locks came with Linux 3.15; an older kernel refuses them with EINVAL,
// and there the classic lock of the process is the one to take. Asked once, on the first file.
bool HasOpenFileLocks(int fd) {
#ifdef F_OFD_GETLK
  static const bool has = [fd] {
    struct flock probe = WholeFile(F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &probe) == 0 || errno != EINVAL;
  }();
  return has;
#else
  (void)fd;
  return false;
#endif
}

// The classic byte-range lock of the process, asked for without waiting or, with block, waited
// for.
int ClassicRequest(int fd, const struct flock& lock, bool block) {
  struct flock request = lock;
  return fcntl(fd, block ? F_SETLKW : F_SETLK, &request);
}

void LetGoOfClassic(int fd) {
  struct flock lock = WholeFile(F_UNLCK);
  fcntl(fd, F_SETLK, &lock);
}

// Without open-file-description locks: the flock, then the classic lock of the process. Where
// the file system keeps both kinds in one lock space (NFS and SMB emulate a flock as a
// byte-range lock of the whole file), the run's own flock refuses its own classic lock, which
// belongs to the process and not to the open file. So on that refusal the flock is let go and
// the classic lock asked for again at once: granted at once, a flock it now refuses is the
// run's own classic lock, which stands for both there. A classic lock another program holds is
// waited for with the flock let go; after that wait the flock is waited for again first, so
// that a flock another program took meanwhile is never taken for the run's own. Nothing is made
// on the disk to learn the lock space, and nothing of it is remembered from another file.
template <typename Whole>
bool LockWithClassicLocks(int fd, bool exclusive, Whole whole, const LockWait& wait,
                          std::optional<Interrupter>& ticks) {
  struct flock lock = WholeFile(exclusive ? F_WRLCK : F_RDLCK);
  auto classic = [&](bool block) { return ClassicRequest(fd, lock, block); };
  for (;;) {
    if (!TakeLock(whole, wait, ticks)) return false;
    if (classic(false) == 0 || !LockHeldByAnother(errno)) return true;
    flock(fd, LOCK_UN);
    bool atOnce = classic(false) == 0;
    if (!atOnce && !TakeLock(classic, wait, ticks)) return false;
    if (whole(false) == 0 || !LockHeldByAnother(errno)) return true;
    // A reader's shared flock is refused by no shared classic lock of its own.
    if (exclusive && atOnce) return true;
    LetGoOfClassic(fd);
    if (wait.deadline.Passed()) return false;
  }
}

}  // namespace

bool OpenFiles::Has(const FileIdentity& identity) const {
  return std::find(open_.begin(), open_.end(), identity) != open_.end();
}

void OpenFiles::Add(const FileIdentity& identity) { open_.push_back(identity); }

void OpenFiles::Remove(const FileIdentity& identity) {
  auto it = std::find(open_.begin(), open_.end(), identity);
  if (it != open_.end()) open_.erase(it);
}

OpenFiles& ProcessOpenFiles() {
  static OpenFiles files;
  return files;
}

bool LockFile(int fd, bool exclusive, const LockWait& wait) {
  std::optional<Interrupter> ticks;  // only when a lock must be waited for
  auto whole = [&](bool block) {
    return flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | (block ? 0 : LOCK_NB));
  };
  if (!HasOpenFileLocks(fd)) return LockWithClassicLocks(fd, exclusive, whole, wait, ticks);
#ifdef F_OFD_SETLK
  struct flock lock = WholeFile(exclusive ? F_WRLCK : F_RDLCK);
  auto byteRange = [&](bool block) { return fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &lock); };
  return TakeLock(byteRange, wait, ticks) && TakeLock(whole, wait, ticks);
#endif
}

namespace {

// The kernel's table of locks as a text; whole tells whether it was read as it was at one
// moment. The kernel hands the table over a page at a time and finds its place again by
// counting entries: where other programs let go of locks between two pages, entries of the next
// pages drop out of that reading, all of them where the table is shorter by then. Only a first
// page with room left for more entries is the whole table.
std::string ReadLockTable(bool& whole) {
  std::string text;
  // Without a table to read (no /proc) another reading would tell no more.
  Fd table(open("/proc/locks", O_RDONLY | O_CLOEXEC));
  whole = !table;
  if (!table) return text;
  char chunk[16384];
  int pieces = 0;
  for (;;) {
    ssize_t got = read(table.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return text;
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    ++pieces;
  }
  constexpr std::size_t kLongestEntry = 200;
  whole =
      pieces <= 1 && text.size() + kLongestEntry <= static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return text;
}

// The pids of the locks of the file (device:inode as the table names it) in a reading of the
// table.
std::vector<pid_t> LocksIn(const std::string& table, const char* device) {
  std::vector<pid_t> locks;
  for (std::size_t start = 0; start < table.size();) {
    std::size_t end = std::min(table.find('\n', start), table.size());
    std::string line = table.substr(start, end - start);
    start = end + 1;
    char kind[16], mode[16], access[16], file[64];
    long pid = 0;
    if (line.find("->") != std::string::npos) continue;
    if (std::sscanf(line.c_str(), "%*d: %15s %15s %15s %ld %63s", kind, mode, access, &pid, file) !=
        5) {
      continue;
    }
    bool lease = std::strcmp(kind, "LEASE") == 0 || std::strcmp(kind, "DELEG") == 0;
    if (!lease && pid != getpid() && std::strcmp(file, device) == 0) {
      locks.push_back(static_cast<pid_t>(pid));
    }
  }
  return locks;
}

// The processes whose locks of the file info describes are in the kernel's table of locks
// (/proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"), in its order: each lock's
// pid, -1 for one that names no process (an open-file-description lock). Waiters ("1: -> POSIX
// ...") hold nothing, and a lease ("LEASE", "DELEG") is given back when asked for, so neither
// counts. This process's own locks are left out.
std::vector<pid_t> LocksInTable(const struct stat& info) {
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  // A table of several pages is read again while the file's lock is not in it: a lock held all
  // along is in most readings however busy the machine is, and none is made up.
  constexpr int kReadings = 32;
  std::vector<pid_t> locks;
  for (int reading = 0; reading < kReadings && locks.empty(); ++reading) {
    bool whole = false;
    locks = LocksIn(ReadLockTable(whole), device);
    if (whole) break;
  }
  return locks;
}

// The byte-range lock that refuses a request of type on fd, asked without taking it; nullopt
// for none, or where it cannot be asked.
std::optional<struct flock> RefusingLock(int fd, short type) {
  struct flock asked = WholeFile(type);
  int command = F_GETLK;
#ifdef F_OFD_GETLK
  if (HasOpenFileLocks(fd)) command = F_OFD_GETLK;
#endif
  if (fcntl(fd, command, &asked) != 0 || asked.l_type == F_UNLCK) return std::nullopt;
  return asked;
}

// The holder among the pids that has the file open: a pid alone may be a later program's.
std::string NamedHolder(const std::vector<pid_t>& pids, const struct stat& info) {
  for (pid_t pid : pids) {
    if (pid > 0 && pid != getpid() && HoldsOpen(pid, info)) return DescribeProcess(pid);
  }
  return {};
}

// Another program's lock that a request of type on fd (-1: none to ask through) would meet: a
// byte-range lock that refuses it, or any lock in the kernel's table; and its holder. A classic
// lock names its process, an open-file-description lock none (-1).
HeldLock LockAgainst(int fd, const struct stat& info, short type) {
  HeldLock held;
  std::vector<pid_t> pids;
  if (fd >= 0) {
    if (auto lock = RefusingLock(fd, type)) {
      held.held = true;
      pids.push_back(lock->l_pid);
    }
  }
  std::vector<pid_t> table = LocksInTable(info);
  held.held = held.held || !table.empty();
  pids.insert(pids.end(), table.begin(), table.end());
  if (held.held) held.holder = NamedHolder(pids, info);
  return held;
}

}  // namespace

std::string LockHolderOf(int fd, bool exclusive) {
  struct stat info;
  if (fstat(fd, &info) != 0) return {};
  return LockAgainst(fd, info, exclusive ? F_WRLCK : F_RDLCK).holder;
}

HeldLock LockHeldNow(int fd, const struct stat& info) { return LockAgainst(fd, info, F_WRLCK); }

void UnlockFile(int fd) {
  struct flock lock = WholeFile(F_UNLCK);
  int command = F_SETLK;
#ifdef F_OFD_SETLK
  if (HasOpenFileLocks(fd)) command = F_OFD_SETLK;
#endif
  fcntl(fd, command, &lock);
  flock(fd, LOCK_UN);
}

}  // namespace galdern
