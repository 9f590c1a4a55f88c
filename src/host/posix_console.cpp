#include "host/posix_console.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/console_utf8.h"
#include "host/posix_fd.h"
#include "host/posix_interrupter.h"
#include "host/posix_terminal.h"

namespace galdern {
namespace {

// Whether the file takes every byte at once, without waiting for a reader: a regular file, or
// the null device (a console sent nowhere, as by a nightly job's "> /dev/null").
bool TakesEveryByteAtOnce(const struct stat& info) {
  return S_ISREG(info.st_mode) || (S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3));
}

// Writes all of bytes to a file that takes them at once.
void WriteToFile(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

void ConsoleOutput::Write(int fd, std::string_view bytes) noexcept {
  if (AtOnce(fd)) return WriteToFile(fd, bytes);
  if (givenUp_ || bytes.empty()) return;
  Deadline deadline(left_);
  int flags = fcntl(fd, F_GETFL);
  bool blocking = flags >= 0 && !(flags & O_NONBLOCK);
  std::optional<Interrupter> ticks;
  if (blocking && !poll_) ticks.emplace(left_);
  // Without ticks a blocking descriptor is written only once it has room, and no more than a
  // pipe takes at once then.
  bool waitFirst = blocking && !(ticks && ticks->armed());
  while (!bytes.empty()) {
    if (deadline.Passed()) {
      givenUp_ = true;
      break;
    }
    if (waitFirst && !AwaitRoom(fd, deadline)) break;
    std::size_t size = waitFirst ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
    ssize_t put = ::write(fd, bytes.data(), size);
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!AwaitRoom(fd, deadline)) break;
    } else if (put == 0 || errno != EINTR) {
      break;  // a console that cannot take bytes is ignored
    }
  }
  left_ = deadline.Left();
}

bool ConsoleOutput::AtOnce(int fd) {
  std::optional<bool>& known = fd == STDERR_FILENO ? errorAtOnce_ : outputAtOnce_;
  struct stat info;
  if (!known) known = fstat(fd, &info) == 0 && TakesEveryByteAtOnce(info);
  return *known;
}

bool ConsoleOutput::AwaitRoom(int fd, const Deadline& deadline) {
  if (WaitForRoom(fd, deadline)) return true;
  if (errno == 0) givenUp_ = true;
  return false;
}

namespace {

// Whether fd is the stream that systemd connected to the journal: JOURNAL_STREAM holds its
// device and inode ("8:12345"), and a descriptor the caller redirected elsewhere is not it.
bool IsJournalStream(int fd) {
  const char* stream = std::getenv("JOURNAL_STREAM");
  struct stat info;
  if (stream == nullptr || fstat(fd, &info) != 0) return false;
  std::string expected = std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
                         std::to_string(static_cast<unsigned long long>(info.st_ino));
  return expected == stream;
}

class PosixConsole final : public Console {
 public:
  explicit PosixConsole(const Patience& patience)
      : output_(patience.stall, patience.poll),
        isTerminal_(isatty(STDOUT_FILENO)),
        toJournal_(IsJournalStream(STDERR_FILENO)) {}
  ~PosixConsole() override { Flush(); }

  void Write(std::string_view text) override { Show(ConsoleUtf8(text, isTerminal_)); }

  void WriteText(std::string_view text) override { Show(ConsoleTextUtf8(text)); }

  void WriteDiagnostic(const Diagnostic& line, Severity severity) override {
    std::string_view priority;
    if (toJournal_ && severity == Severity::kFailure) priority = "<3>";
    if (toJournal_ && severity == Severity::kWarning) priority = "<4>";
    output_.Write(STDERR_FILENO, std::string(priority) + DiagnosticUtf8(line) + "\n");
  }

  bool IsInteractive() override { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

  void WaitForKey() override {
    Flush();
    WaitForKeyOnTerminal();
  }

  Date Today() override {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }

 private:
  // A console line is written whole, in one write, when it ends: a line that is built of several
  // pieces (a progress line and its file name) costs one system call, and a log never holds
  // half a line of a run that goes on.
  void Show(std::string utf8) {
    pendingLine_ += utf8;
    if (pendingLine_.ends_with('\n')) Flush();
  }
  void Flush() {
    output_.Write(STDOUT_FILENO, pendingLine_);
    pendingLine_.clear();
  }

  ConsoleOutput output_;
  bool isTerminal_;
  bool toJournal_;  // the standard error is the journal's stream
  std::string pendingLine_;
};

}  // namespace

std::unique_ptr<Console> MakePosixConsole(const Patience& patience) {
  return std::make_unique<PosixConsole>(patience);
}

}  // namespace galdern
