#include "host/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <string>

#include "testing/child.h"
#include "testing/test_util.h"

namespace galdern {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough that a second wait, or a wait per line, shows beside the first.
constexpr std::chrono::milliseconds kPatience = 1s;
// What a hang gets before the alarm ends the test (SIGALRM ends the process).
constexpr unsigned kHangSeconds = 30;

// A pipe that is full and that nobody reads while it lives, as a stuck log collector leaves it.
class FullPipe {
 public:
  explicit FullPipe(bool nonBlocking) {
    if (pipe(ends_) != 0) return;
    fcntl(ends_[1], F_SETPIPE_SZ, 4096);
    fcntl(ends_[1], F_SETFL, O_NONBLOCK);
    for (char filler[512] = {}; write(ends_[1], filler, sizeof filler) > 0;) {
    }
    if (!nonBlocking) fcntl(ends_[1], F_SETFL, 0);
    fcntl(ends_[0], F_SETFL, O_NONBLOCK);
  }
  ~FullPipe() {
    for (int end : ends_) {
      if (end >= 0) close(end);
    }
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  int reader() const { return ends_[0]; }
  int writer() const { return ends_[1]; }

 private:
  int ends_[2] = {-1, -1};
};

// A pseudo-terminal whose output is stopped, as by Ctrl-S or a serial line's flow control.
class StoppedTerminal {
 public:
  StoppedTerminal() {
    if (openpty(&master_, &terminal_, nullptr, nullptr, nullptr) == 0) tcflow(terminal_, TCOOFF);
  }
  ~StoppedTerminal() {
    if (terminal_ >= 0) {
      tcflush(terminal_, TCOFLUSH);
      close(terminal_);
    }
    if (master_ >= 0) close(master_);
  }
  StoppedTerminal(const StoppedTerminal&) = delete;
  StoppedTerminal& operator=(const StoppedTerminal&) = delete;

  int terminal() const { return terminal_; }

 private:
  int master_ = -1, terminal_ = -1;
};

// A standard descriptor of the test process pointed at fd while it lives.
class Redirected {
 public:
  Redirected(int standard, int fd) : standard_(standard), saved_(dup(standard)) {
    std::fflush(nullptr);
    dup2(fd, standard);
  }
  ~Redirected() {
    dup2(saved_, standard_);
    close(saved_);
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

 private:
  int standard_, saved_;
};

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// What stands for a console that nobody reads, on standard output or error, beside a file on the
// other; a timer interrupts the wait, or it polls.
enum class Stuck { kPipe, kNonBlockingPipe, kStoppedTerminal };
struct StuckCase {
  Stuck kind;
  int fd;
  bool poll;
};

class StuckConsoleTest : public ::testing::TestWithParam<StuckCase> {};

// Each of the two descriptors is asked what it is: a file takes every line at once beside a
// console that nobody reads (a stuck pipe, blocking or not, or a stopped terminal), which holds
// the run for the patience once, with a timer to interrupt it or without. A mistake here is a
// run held for good, which the alarm ends.
TEST_P(StuckConsoleTest, HoldsTheRunThePatienceOnceBesideAFile) {
  const StuckCase& c = GetParam();
  FullPipe pipe(c.kind == Stuck::kNonBlockingPipe);
  StoppedTerminal terminal;
  ASSERT_GE(terminal.terminal(), 0);
  const int stuck = c.kind == Stuck::kStoppedTerminal ? terminal.terminal() : pipe.writer();
  kit::TempDir dir;
  const int file = open((dir / "log").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  const int other = c.fd == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
  Clock::duration took;
  {
    Redirected toFile(other, file), toStuck(c.fd, stuck);
    ConsoleOutput console(kPatience, c.poll);
    alarm(kHangSeconds);
    const auto start = Clock::now();
    // The file first: what it is must not be taken for the other's.
    console.Write(other, "one\n");
    for (int line = 0; line < 4; ++line) console.Write(c.fd, std::string(3000, 'x') + "\n");
    console.Write(other, "two\n");
    took = Clock::now() - start;
    alarm(0);
  }
  close(file);
  EXPECT_GE(took, kPatience);
  EXPECT_LT(Seconds(took), 1.6) << "waited more than once";
  EXPECT_EQ(dir.Read("log"), "one\ntwo\n");
}

void PrintTo(const StuckCase& c, std::ostream* out) {
  const char* kinds[] = {"a stuck pipe", "a stuck non-blocking pipe", "a stopped terminal"};
  *out << (c.fd == STDOUT_FILENO ? "standard output " : "standard error ")
       << kinds[static_cast<int>(c.kind)] << (c.poll ? ", polled" : "");
}

std::string StuckCaseName(const ::testing::TestParamInfo<StuckCase>& info) {
  const char* kinds[] = {"Pipe", "NonBlockingPipe", "StoppedTerminal"};
  return std::string(info.param.fd == STDOUT_FILENO ? "Output" : "Error") +
         kinds[static_cast<int>(info.param.kind)] + (info.param.poll ? "_polled" : "");
}

INSTANTIATE_TEST_SUITE_P(EachConsole, StuckConsoleTest,
                         ::testing::Values(StuckCase{Stuck::kPipe, STDERR_FILENO, false},
                                           StuckCase{Stuck::kPipe, STDOUT_FILENO, false},
                                           StuckCase{Stuck::kPipe, STDERR_FILENO, true},
                                           StuckCase{Stuck::kPipe, STDOUT_FILENO, true},
                                           StuckCase{Stuck::kNonBlockingPipe, STDERR_FILENO, false},
                                           StuckCase{Stuck::kStoppedTerminal, STDOUT_FILENO, false},
                                           StuckCase{Stuck::kStoppedTerminal, STDERR_FILENO, true}),
                         StuckCaseName);

// Both descriptors on consoles that nobody reads share one patience, not one each: standard
// error sent where standard output goes (2>&1) to a stuck collector, each to a collector of its
// own, or one to a stuck collector and the other to a stopped terminal.
TEST(ConsoleOutputTest, BothDescriptorsOnStuckConsolesShareThePatience) {
  enum class Other { kSamePipe, kOtherPipe, kStoppedTerminal };
  for (Other other : {Other::kSamePipe, Other::kOtherPipe, Other::kStoppedTerminal}) {
    SCOPED_TRACE(static_cast<int>(other));
    FullPipe stuck(false), second(false);
    StoppedTerminal terminal;
    ASSERT_GE(terminal.terminal(), 0);
    const int errors = other == Other::kSamePipe    ? stuck.writer()
                       : other == Other::kOtherPipe ? second.writer()
                                                    : terminal.terminal();
    Clock::duration took;
    {
      Redirected output(STDOUT_FILENO, stuck.writer()), error(STDERR_FILENO, errors);
      ConsoleOutput console(kPatience, false);
      alarm(kHangSeconds);
      const auto start = Clock::now();
      for (int line = 0; line < 3; ++line) {
        console.Write(STDOUT_FILENO, "progress\n");
        console.Write(STDERR_FILENO, "galdern: a diagnostic\n");
      }
      took = Clock::now() - start;
      alarm(0);
    }
    EXPECT_GE(took, kPatience);
    EXPECT_LT(Seconds(took), 1.6) << "a patience for each";
  }
}

// A console that takes a page now and then, never keeping up (a slow collector, a terminal
// started for a moment every few seconds): each line's wait comes off the run's patience, so
// the run is held the patience in all, however many lines it writes.
TEST(ConsoleOutputTest, AConsoleFreedAPageAtATimeHoldsTheRunThePatienceInAll) {
  FullPipe slow(false);
  // A process, not a thread: under qemu-i386 a thread beside the host's timer cannot be joined.
  kit::Child reader("the slow reader", [&] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with a test that the alarm ends
    char page[4096];
    for (;;) {
      usleep(static_cast<useconds_t>(kPatience.count() * 1000 / 5));
      [[maybe_unused]] ssize_t got = read(slow.reader(), page, sizeof page);
    }
  });
  ASSERT_TRUE(reader.started());
  Clock::duration took;
  {
    Redirected output(STDOUT_FILENO, slow.writer());
    ConsoleOutput console(kPatience, false);
    alarm(kHangSeconds);
    const auto start = Clock::now();
    // Twenty pages: four times the patience, were each line to get a patience of its own.
    for (int line = 0; line < 40; ++line) {
      console.Write(STDOUT_FILENO, std::string(2047, 'x') + "\n");
    }
    took = Clock::now() - start;
    alarm(0);
  }
  EXPECT_GE(Seconds(took), 0.8 * Seconds(kPatience));
  EXPECT_LT(Seconds(took), 1.6);
}

// Without a timer to interrupt it, a blocking console is written only as far as it has room: a
// collector that frees one page once and then stops holds the run the patience, not for good (a
// longer line written whole would block until the alarm).
TEST(ConsoleOutputTest, WithoutATimerABlockingConsoleIsWrittenOnlyAsFarAsItHasRoom) {
  FullPipe stuck(false);
  kit::Child reader("the reader that frees a page once", [&] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with a test that the alarm ends
    usleep(static_cast<useconds_t>(kPatience.count() * 1000 / 5));
    char page[4096];
    [[maybe_unused]] ssize_t got = read(stuck.reader(), page, sizeof page);
    pause();
  });
  ASSERT_TRUE(reader.started());
  Clock::duration took;
  {
    Redirected output(STDOUT_FILENO, stuck.writer());
    ConsoleOutput console(kPatience, true);
    alarm(kHangSeconds);
    const auto start = Clock::now();
    console.Write(STDOUT_FILENO, std::string(6000, 'x') + "\n");
    console.Write(STDOUT_FILENO, "the next line\n");
    took = Clock::now() - start;
    alarm(0);
  }
  EXPECT_GE(took, kPatience);
  EXPECT_LT(Seconds(took), 1.6);
}

// A non-blocking console takes a line longer than its room in part: the rest follows once a
// reader makes room, and the reader gets every byte, in order.
TEST(ConsoleOutputTest, AShortWriteOnANonBlockingConsoleIsFollowedByTheRestOfTheLine) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETPIPE_SZ, 4096);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  kit::TempDir dir;
  kit::Child reader("the late reader", [&] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with a test that the alarm ends
    close(ends[1]);
    usleep(static_cast<useconds_t>(kPatience.count() * 1000 / 5));
    int got = open((dir / "read").c_str(), O_WRONLY | O_CREAT, 0600);
    char page[4096];
    for (ssize_t n; (n = read(ends[0], page, sizeof page)) > 0;) {
      if (write(got, page, static_cast<std::size_t>(n)) != n) _exit(1);
    }
    _exit(0);
  });
  ASSERT_TRUE(reader.started());
  close(ends[0]);
  const std::string line = std::string(6000, 'x') + "\n";
  {
    Redirected output(STDOUT_FILENO, ends[1]);
    ConsoleOutput console(kPatience, false);
    alarm(kHangSeconds);
    console.Write(STDOUT_FILENO, line);
    console.Write(STDOUT_FILENO, "the next line\n");
    alarm(0);
  }
  close(ends[1]);
  ASSERT_TRUE(reader.EndedWithin(10'000)) << "the reader never saw the end of the console";
  const std::string read = dir.Read("read");
  EXPECT_EQ(read.size(), line.size() + 14);
  EXPECT_TRUE(read == line + "the next line\n") << "other bytes, or out of order";
}

// A full non-blocking console (an event loop shares it) that nobody reads: the run waits for
// room without spinning.
TEST(ConsoleOutputTest, AFullNonBlockingConsoleIsWaitedForWithoutSpinning) {
  FullPipe stuck(true);
  Clock::duration took;
  double cpu = 0;
  {
    Redirected output(STDOUT_FILENO, stuck.writer());
    ConsoleOutput console(kPatience, false);
    alarm(kHangSeconds);
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    for (int line = 0; line < 20; ++line)
      console.Write(STDOUT_FILENO, std::string(2000, 'x') + "\n");
    cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    took = Clock::now() - start;
    alarm(0);
  }
  EXPECT_GE(took, kPatience);
  EXPECT_LT(Seconds(took), 1.6);
  EXPECT_LT(cpu, 0.2) << "the wait spun";
}

}  // namespace
}  // namespace galdern
