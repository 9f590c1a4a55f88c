// How long the host waits for what another program does before the run gives up on it.
// Another program's lock on a BBS file (a node updating a caller's record) is usually brief; a
// pipe's reader (a report FIFO, the console of a busy log) may be slow. Each wait is bounded, so
// that a nightly run never hangs.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>

namespace galdern {

struct Patience {
  std::chrono::milliseconds lock{10'000};  // for another program's lock to go
  // For a full pipe or device to take a byte: a report's, per stall; the console's, once per run.
  std::chrono::milliseconds stall{10'000};
  // Waits ask again every few milliseconds instead of blocking in a call that a timer
  // interrupts, as they do when the system has no timer to give.
  bool poll = false;
};

// "10 seconds", "1 second", or "250 ms" for a wait that is no whole number of seconds.
inline std::string DescribeWait(std::chrono::milliseconds wait) {
  if (wait.count() == 1000) return "1 second";
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " seconds";
  return std::to_string(wait.count()) + " ms";
}

// "locked by another program (pid 4242, dosemu) for 10 seconds": a lock still held when the wait
// for it ended, with its holder where the system names one.
inline std::string LockedWords(const std::string& holder, std::chrono::milliseconds waited) {
  return "locked by another program" + (holder.empty() ? "" : " (" + holder + ")") + " for " +
         DescribeWait(waited);
}

// "locked by another program (pid 4242, dosemu) now; the night would wait 10 seconds for it": a
// lock that a dry run, which waits for none, found held.
inline std::string LockedNowWords(const std::string& holder, std::chrono::milliseconds wait) {
  return "locked by another program" + (holder.empty() ? "" : " (" + holder + ")") +
         " now; the night would wait " + DescribeWait(wait) + " for it";
}

// The moment by the monotonic clock at which a wait ends, however often the system clock is set
// meanwhile.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Deadline(std::chrono::nanoseconds span) : at_(Clock::now() + span) {}

  bool Passed() const { return Clock::now() >= at_; }
  // What is left of the wait, never less than nothing.
  std::chrono::nanoseconds Left() const {
    return std::max(std::chrono::nanoseconds::zero(), std::chrono::nanoseconds(at_ - Clock::now()));
  }

 private:
  Clock::time_point at_;
};

// A wait that cannot block (a lease, a Windows sharing violation, a lock when the system has no
// timer to give) asks again this often, so that it meets a short gap between two holds.
inline constexpr std::chrono::milliseconds kLockRetryInterval{5};

}  // namespace galdern
