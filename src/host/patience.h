// How long the host waits for what another program does before the run gives up on it.
// Another program's lock on a BBS file (a node updating a caller's record) is usually brief; a
// pipe's reader (a report FIFO, the console of a busy log) may be slow. Each wait is bounded, so
// that a nightly run never hangs.
#pragma once

#include <chrono>
#include <string>
#include <thread>

namespace galdern {

struct Patience {
  std::chrono::milliseconds lock{10'000};  // for another program's lock to go
  // For a full pipe or device to take a byte: a report's, per stall; the console's, once per run.
  std::chrono::milliseconds stall{10'000};
  // Waits ask again every few milliseconds instead of blocking in a call that a timer
  // interrupts, as they do when the system has no timer to give.
  bool poll = false;
};

// "10 seconds", or "250 ms" for a wait that is no whole number of seconds.
inline std::string DescribeWait(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " seconds";
  return std::to_string(wait.count()) + " ms";
}

// A Windows sharing violation cannot be waited for: the open is tried again this often, so that
// it meets a short gap between two holds. Calls attempt until it returns true or the patience
// has passed; returns its last answer.
inline constexpr std::chrono::milliseconds kLockRetryInterval{5};

template <typename Attempt>
bool WaitForLock(std::chrono::milliseconds patience, Attempt attempt) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (!attempt()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockRetryInterval);
  }
  return true;
}

}  // namespace galdern
