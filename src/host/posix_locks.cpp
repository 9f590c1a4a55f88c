#include "host/posix_locks.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>

namespace galdern {
namespace {

// While a lock is waited for, a timer of the run's own interrupts the blocking request every
// tick, so that the wait can end at its deadline: a tick that came just before the request began
// only costs one more tick. Its signal is SIGURG, which only sockets the run does not have would
// send, and whose default action is to do nothing: the caller's SIGALRM, its timers and its
// signal mask stay as they were, and SIGURG is unblocked for the wait alone.
class LockWaitClock {
 public:
  LockWaitClock() {
    struct sigaction tick = {};
    tick.sa_handler = [](int) {};  // no SA_RESTART: the request returns EINTR
    sigemptyset(&tick.sa_mask);
    sigaction(kTickSignal, &tick, &previousAction_);
    struct sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = kTickSignal;
    armed_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    if (armed_) {
      struct itimerspec every = {{0, kTickNanoseconds}, {0, kTickNanoseconds}};
      timer_settime(timer_, 0, &every, nullptr);
    }
    sigset_t tickOnly;
    sigemptyset(&tickOnly);
    sigaddset(&tickOnly, kTickSignal);
    pthread_sigmask(SIG_UNBLOCK, &tickOnly, &previousMask_);
  }
  ~LockWaitClock() {
    if (armed_) timer_delete(timer_);
    // Putting back SIGURG's action, which ignores it, also discards a tick still pending.
    sigaction(kTickSignal, &previousAction_, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  LockWaitClock(const LockWaitClock&) = delete;
  LockWaitClock& operator=(const LockWaitClock&) = delete;

  // False when the system had no timer to give: the requests must then not block.
  bool armed() const { return armed_; }

 private:
  static constexpr int kTickSignal = SIGURG;
  static constexpr long kTickNanoseconds = 50'000'000;
  struct sigaction previousAction_ = {};
  sigset_t previousMask_;
  timer_t timer_ = {};
  bool armed_ = false;
};

bool HeldByAnother(int error) { return error == EAGAIN || error == EACCES || error == EWOULDBLOCK; }

// One kind of lock: asked for without waiting first, then, if another program holds it, with a
// blocking request until the deadline, so that the run gets in at the first release however
// briefly the other program lets go. Any refusal but "held" (ENOLCK on a mount without a lock
// manager, EOPNOTSUPP, EINVAL) means the file system has no such lock, which then refuses
// nothing.
template <typename Request>
bool TakeLock(Request request, std::chrono::steady_clock::time_point deadline,
              std::optional<LockWaitClock>& clock) {
  if (request(false) == 0) return true;
  if (!HeldByAnother(errno)) return true;
  if (!clock) clock.emplace();
  for (;;) {
    bool blocking = clock->armed();
    if (request(blocking) == 0) return true;
    if (errno == EDEADLK || (!blocking && HeldByAnother(errno))) {
      // A cycle of waiters the kernel saw (classic locks), or no timer: ask again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else if (errno != EINTR) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// Open-file-description locks came with Linux 3.15; an older kernel refuses them with EINVAL,
// and there the classic lock of the process is the one to take.
int ByteRangeRequest(int fd, struct flock& lock, bool wait) {
  static bool classic = false;
#ifdef F_OFD_SETLK
  if (!classic) {
    int done = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    if (done == 0 || errno != EINVAL) return done;
    classic = true;
  }
#endif
  return fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock);
}

struct flock WholeFile(short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;  // with l_start and l_len 0: the whole file, however it grows
  lock.l_pid = 0;            // an open-file-description lock names no process
  return lock;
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

bool LockFile(int fd, bool exclusive, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  std::optional<LockWaitClock> clock;  // only when a lock must be waited for
  struct flock lock = WholeFile(exclusive ? F_WRLCK : F_RDLCK);
  auto byteRange = [&](bool wait) { return ByteRangeRequest(fd, lock, wait); };
  auto whole = [&](bool wait) {
    return flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB));
  };
  return TakeLock(byteRange, deadline, clock) && TakeLock(whole, deadline, clock);
}

void UnlockFile(int fd) {
  struct flock lock = WholeFile(F_UNLCK);
  ByteRangeRequest(fd, lock, false);
  flock(fd, LOCK_UN);
}

}  // namespace galdern
