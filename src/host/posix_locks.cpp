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
#include "host/posix_interrupter.h"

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

// Whether the file system of the folder dir keeps flocks and classic locks in one lock space
// (NFS and SMB emulate a flock as a byte-range lock of the whole file): there the run's own flock
// refuses its own classic lock, which belongs to the process and not to the open file. Told on
// a file of the run's own, made for the question and unlinked at once, that no other program
// can hold a lock on: who holds a refused lock is never asked, since an NFS client names a
// holder it learnt from the server by no local process. Asked once per file system; a folder
// the run may not make the file in tells nothing, and the spaces count as apart.
bool SharesLockSpace(int dir, dev_t device) {
  static std::vector<std::pair<dev_t, bool>> known;
  for (const auto& [seen, shared] : known) {
    if (seen == device) return shared;
  }
  static unsigned count = 0;
  std::string name =
      ".galdern-lock-probe-" + std::to_string(getpid()) + "-" + std::to_string(++count);
  int probe = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (probe < 0) return false;
  unlinkat(dir, name.c_str(), 0);
  struct flock lock = WholeFile(F_WRLCK);
  bool shared = flock(probe, LOCK_EX | LOCK_NB) == 0 && fcntl(probe, F_SETLK, &lock) != 0 &&
                LockHeldByAnother(errno);
  ::close(probe);
  known.emplace_back(device, shared);
  return shared;
}

// The classic byte-range lock, taken after the flock. Where the file system keeps both kinds in
// one lock space, a refusal of it is the run's own flock, which then stands for both; elsewhere
// the holder is another program, waited for as any holder is.
int ClassicRequest(int fd, const struct flock& lock, bool wait, int dir) {
  struct flock request = lock;
  if (fcntl(fd, wait ? F_SETLKW : F_SETLK, &request) == 0) return 0;
  int error = errno;
  struct stat info;
  if (!wait && lock.l_type == F_WRLCK && LockHeldByAnother(error) && fstat(fd, &info) == 0 &&
      SharesLockSpace(dir, info.st_dev)) {
    return 0;
  }
  errno = error;
  return -1;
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

bool LockFile(int fd, int dir, bool exclusive, const LockWait& wait) {
  std::optional<Interrupter> ticks;  // only when a lock must be waited for
  struct flock lock = WholeFile(exclusive ? F_WRLCK : F_RDLCK);
  auto whole = [&](bool block) {
    return flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | (block ? 0 : LOCK_NB));
  };
  if (!HasOpenFileLocks(fd)) {
    auto classic = [&](bool block) { return ClassicRequest(fd, lock, block, dir); };
    return TakeLock(whole, wait, ticks) && TakeLock(classic, wait, ticks);
  }
#ifdef F_OFD_SETLK
  auto byteRange = [&](bool block) { return fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &lock); };
  return TakeLock(byteRange, wait, ticks) && TakeLock(whole, wait, ticks);
#endif
}

namespace {

// The pid of another process whose lock of the file that fd holds is in the kernel's table of
// locks (/proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"); 0 for none. Waiters
// ("1: -> POSIX ...") hold nothing.
pid_t HolderInLockTable(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return 0;
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::FILE* table = std::fopen("/proc/locks", "re");
  if (table == nullptr) return 0;
  pid_t holder = 0;
  char line[256];
  while (holder == 0 && std::fgets(line, sizeof line, table) != nullptr) {
    char kind[16], mode[16], access[16], file[64];
    long pid = 0;
    if (std::strstr(line, "->") != nullptr) continue;
    if (std::sscanf(line, "%*d: %15s %15s %15s %ld %63s", kind, mode, access, &pid, file) != 5) {
      continue;
    }
    if (pid > 0 && pid != getpid() && std::strcmp(file, device) == 0)
      holder = static_cast<pid_t>(pid);
  }
  std::fclose(table);
  return holder;
}

// The program's name, as the kernel keeps it (its first 15 bytes).
std::string ProgramOf(pid_t pid) {
  std::FILE* comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re");
  if (comm == nullptr) return {};
  char name[64] = {};
  bool read = std::fgets(name, sizeof name, comm) != nullptr;
  std::fclose(comm);
  std::string program = read ? name : "";
  if (!program.empty() && program.back() == '\n') program.pop_back();
  return program;
}

}  // namespace

std::string LockHolderOf(int fd, bool exclusive) {
  struct flock asked = WholeFile(exclusive ? F_WRLCK : F_RDLCK);
  pid_t holder = 0;
  // A classic lock names its process; an open-file-description lock names none (-1).
  if (fcntl(fd, F_GETLK, &asked) == 0 && asked.l_type != F_UNLCK && asked.l_pid > 0 &&
      asked.l_pid != getpid()) {
    holder = asked.l_pid;
  }
  if (holder == 0) holder = HolderInLockTable(fd);
  if (holder == 0) return {};
  std::string program = ProgramOf(holder);
  return "pid " + std::to_string(holder) + (program.empty() ? "" : ", " + program);
}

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
