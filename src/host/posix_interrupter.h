// Interrupts the calling thread's blocking system calls on a clock of the run's own, so that a
// wait on another program (a lock, a console nobody reads) can end at its deadline.
#pragma once

#include <signal.h>
#include <time.h>

#include <chrono>

namespace galdern {

// How often a wait's blocking call is interrupted, so that the wait can end at its deadline: a
// tick that came just before the call began costs one more tick.
inline constexpr std::chrono::milliseconds kTick{50};

// While it lives, a timer of its own interrupts the thread that made it: first after `first`,
// then every `period`. A call it interrupts returns EINTR or a short count. Its signal is SIGURG,
// which only sockets the run does not have would send and whose default action is to do nothing:
// the caller's SIGALRM, its timers and its signal mask stay as they were, and SIGURG is unblocked
// for the wait alone. The tick is aimed at the thread that made it, so that another thread of a
// process that linked this cannot take it instead.
//
// Every call it relies on is checked: when one fails, nothing of it stays and armed() is false,
// so that the caller polls instead of blocking in a call that nothing would interrupt.
class Interrupter {
 public:
  explicit Interrupter(std::chrono::nanoseconds first = kTick,
                       std::chrono::nanoseconds period = kTick);
  ~Interrupter();
  Interrupter(const Interrupter&) = delete;
  Interrupter& operator=(const Interrupter&) = delete;

  bool armed() const { return armed_; }

 private:
  bool Arm(std::chrono::nanoseconds first, std::chrono::nanoseconds period);
  void Disarm();

  struct sigaction previousAction_ = {};
  sigset_t previousMask_;
  timer_t timer_ = {};
  bool actionSet_ = false;
  bool maskSet_ = false;
  bool timerMade_ = false;
  bool armed_ = false;
};

}  // namespace galdern
