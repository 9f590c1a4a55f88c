// Another program's lock on a BBS file (a node updating a caller's record) is usually brief, so
// an open that meets one waits for it for a while before it gives up. The POSIX host waits with
// blocking lock requests; a Windows sharing violation cannot be waited for, so there the open is
// tried again, often enough to meet a short gap between two holds.
#pragma once

#include <chrono>
#include <thread>

namespace galdern {

inline constexpr std::chrono::seconds kLockPatience{10};
inline constexpr std::chrono::milliseconds kLockRetryInterval{5};

// Calls attempt until it returns true or kLockPatience has passed; returns its last answer.
template <typename Attempt>
bool WaitForLock(Attempt attempt) {
  auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  while (!attempt()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockRetryInterval);
  }
  return true;
}

}  // namespace galdern
