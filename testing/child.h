// A child process of a test's own. Only a pid that fork gave is ever signalled or waited for:
// a child that could not start fails the test, saying so, and leaves every other process of the
// machine alone (a kill of pid -1 would reach them all; a wait for any child would reap another
// helper's).
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace galdern::kit {

class Child {
 public:
  // Forks: the child runs body (which must end the process, with _exit or an exec), this
  // process goes on. `what` names the child in the failure of a fork the system refuses.
  template <typename Body>
  Child(std::string_view what, Body&& body) {
    pid_ = fork();
    if (pid_ == 0) {
      std::forward<Body>(body)();
      _exit(127);  // a body that returned
    }
    if (pid_ < 0) {
      ADD_FAILURE() << "could not start " << what << ": fork: " << std::strerror(errno);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A child still running is killed and reaped.
  ~Child() {
    if (running()) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

  bool started() const { return pid_ > 0; }
  bool running() const { return started() && !reaped_; }
  pid_t pid() const { return pid_; }

  void Signal(int signal) const {
    if (running()) kill(pid_, signal);
  }

  // Waits for the child to end; its wait status (-1 when it never started).
  int Wait(struct rusage* usage = nullptr) {
    if (!running()) return status_;
    struct rusage ignored = {};
    while (wait4(pid_, &status_, 0, usage ? usage : &ignored) != pid_ && errno == EINTR) {
    }
    reaped_ = true;
    return status_;
  }

  // The wait status once the child has ended within milliseconds; false while it goes on.
  bool EndedWithin(int milliseconds) {
    for (int waited = 0; running(); waited += 10) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        reaped_ = true;
        break;
      }
      if (waited >= milliseconds) return false;
      usleep(10'000);
    }
    return started();
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

// What body answers when run in a child of the test's own, in a mount namespace of its own
// (mounts private), so that whatever it mounts is gone with it; nothing where the child could
// have no such namespace.
template <typename Body>
std::optional<std::string> AnswerInMountNamespace(std::string_view what, Body body) {
  int answer[2];
  if (pipe(answer) != 0) {
    ADD_FAILURE() << "could not start " << what << ": pipe: " << std::strerror(errno);
    return std::nullopt;
  }
  Child child(what, [&] {
    close(answer[0]);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
      _exit(2);
    }
    std::string said = body();
    _exit(write(answer[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
  });
  close(answer[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = read(answer[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  close(answer[0]);
  int status = child.Wait();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return std::nullopt;
  return said;
}

}  // namespace galdern::kit
