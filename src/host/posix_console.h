// How a POSIX host writes its standard output and error: whatever they are (a file, a terminal, a
// pipe to a log collector), they never hold the run for long.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "host/console.h"
#include "host/patience.h"

namespace galdern {

// The standard output and error, which never hold the run: a console that nobody reads (a pipe
// to a stuck log reader, a terminal stopped by Ctrl-S) is waited for at most the patience in all,
// for both descriptors together and once per run, and its further lines are then dropped; the
// reports and the exit status are what they would have been. The descriptors' flags are the
// caller's and stay as they are: a blocking one is interrupted by a timer of the run's own, a
// non-blocking one is polled, and where no timer is to be had a blocking one is written only as
// far as it has room. A regular file and the null device always take their bytes, with no timer
// to make.
class ConsoleOutput {
 public:
  ConsoleOutput(std::chrono::milliseconds patience, bool poll) : left_(patience), poll_(poll) {}

  // fd is STDOUT_FILENO or STDERR_FILENO.
  void Write(int fd, std::string_view bytes) noexcept;

 private:
  bool AtOnce(int fd);
  bool AwaitRoom(int fd, const Deadline& deadline);

  std::chrono::nanoseconds left_;
  bool poll_;
  bool givenUp_ = false;
  // What each descriptor is, asked once: it does not change during a run.
  std::optional<bool> outputAtOnce_, errorAtOnce_;
};

// The console of a POSIX system: its lines in UTF-8 through a ConsoleOutput of the patience, the
// key prompt on the terminal, and the local date.
std::unique_ptr<Console> MakePosixConsole(const Patience& patience);

}  // namespace galdern
