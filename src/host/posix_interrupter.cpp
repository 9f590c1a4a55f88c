#include "host/posix_interrupter.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace galdern {
namespace {

constexpr int kTickSignal = SIGURG;

struct timespec AsKernelTime(std::chrono::nanoseconds span) {
  auto seconds = std::chrono::floor<std::chrono::seconds>(span);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

}  // namespace

Interrupter::Interrupter(std::chrono::nanoseconds first, std::chrono::nanoseconds period) {
  armed_ = Arm(first, period);
  if (!armed_) Disarm();
}

Interrupter::~Interrupter() { Disarm(); }

bool Interrupter::Arm(std::chrono::nanoseconds first, std::chrono::nanoseconds period) {
  struct sigaction tick = {};
  tick.sa_handler = [](int) {};  // no SA_RESTART: the interrupted call returns EINTR
  sigemptyset(&tick.sa_mask);
  if (sigaction(kTickSignal, &tick, &previousAction_) != 0) return false;
  actionSet_ = true;
  sigset_t tickOnly;
  sigemptyset(&tickOnly);
  sigaddset(&tickOnly, kTickSignal);
  if (pthread_sigmask(SIG_UNBLOCK, &tickOnly, &previousMask_) != 0) return false;
  maskSet_ = true;
  struct sigevent event = {};
  event.sigev_signo = kTickSignal;
#ifdef SIGEV_THREAD_ID
  event.sigev_notify = SIGEV_THREAD_ID;
#ifdef sigev_notify_thread_id
  event.sigev_notify_thread_id = static_cast<pid_t>(syscall(SYS_gettid));
#else
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));  // the field's private name
#endif
#else
  event.sigev_notify = SIGEV_SIGNAL;
#endif
  if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return false;
  timerMade_ = true;
  // A first tick of zero would disarm the timer: it comes at once instead.
  if (first <= std::chrono::nanoseconds::zero()) first = std::chrono::nanoseconds(1);
  struct itimerspec when = {AsKernelTime(period), AsKernelTime(first)};
  return timer_settime(timer_, 0, &when, nullptr) == 0;
}

void Interrupter::Disarm() {
  if (timerMade_) timer_delete(timer_);
  // Putting back SIGURG's action, which ignores it, also discards a tick still pending.
  if (actionSet_) sigaction(kTickSignal, &previousAction_, nullptr);
  if (maskSet_) pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  timerMade_ = actionSet_ = maskSet_ = false;
}

}  // namespace galdern
