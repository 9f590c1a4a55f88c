// How the run waits for another program's hold on a file: a lock whose manager refuses the
// waiting request, the wait's own timer and signal calls failing, a holder that lets go for an
// instant only, and a lease that a file server holds for its client. Each wait ends within the
// ten seconds, and the run never reads or writes under another program's hold.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "testing/e2e_util.h"
#include "testing/lock_holder.h"

namespace galdern::e2e {
namespace {

bool HasStrace() { return std::system("command -v strace >/dev/null 2>&1") == 0; }

// The sample BBS, with yesterday's Ranking.Asc.
class LockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNDER_WINE();
    LayOut(dir, {"", "", "Mi BBS"});
    dir.Write("Ranking.Asc", "old");
    users = StateOf(dir / "users.bbs");
  }

  // The console and diagnostic of a run that met a lock held for good on file.
  static std::string HeldConsole(const std::string& file) {
    return file == "users.bbs" ? std::string(kOpening) + ReportLine("Permission denied")
                               : FailedAt(0, "", "Permission denied");
  }
  // The holder is named where the system says who it is (LockHolderNamedTest).
  static std::string HeldError(const std::string& file) {
    return "galdern: " + file +
           ": locked by another program( \\(pid [0-9]+, [^)]+\\))? for 10 "
           "seconds\n";
  }
  // A run that met a lock held for good on file: it failed after the ten seconds and wrote
  // nothing under the lock.
  void ExpectHeldForGood(const RunResult& run, double took, const std::string& file,
                         double within = 15) {
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(HeldConsole(file))) << WhatHappened(run);
    EXPECT_THAT(run.errors, ::testing::MatchesRegex(HeldError(file))) << WhatHappened(run);
    EXPECT_GE(took, 9.5);
    EXPECT_LT(took, within);
    EXPECT_EQ(dir.Read("Ranking.Asc"), "old");
  }

  BbsDir dir;
  FileState users;
};

// A lock held past the patience names its holder where the system says who it is: a classic
// lock by F_GETLK, a flock by the kernel's table of locks; an open-file-description lock names
// no process, and the line is as it was.
class LockHolderNamedTest : public LockWaitTest, public ::testing::WithParamInterface<LockKind> {};

TEST_P(LockHolderNamedTest, TheHolderIsNamedWhereTheSystemSaysIt) {
  kit::LockHolder holder(dir / "Ranking.Asc", 0, 0, std::chrono::milliseconds(60000), GetParam());
  ASSERT_TRUE(holder.held());
  RunResult run = RunWithin(dir, 40);
  std::string program = kit::ReadFile("/proc/" + std::to_string(holder.pid()) + "/comm");
  program.erase(program.find_last_not_of('\n') + 1);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  std::string named = GetParam() == LockKind::kOpenFile
                          ? ""
                          : " (pid " + std::to_string(holder.pid()) + ", " + program + ")";
  EXPECT_EQ(run.errors,
            "galdern: Ranking.Asc: locked by another program" + named + " for 10 seconds\n")
      << WhatHappened(run);
}

INSTANTIATE_TEST_SUITE_P(EachKind, LockHolderNamedTest,
                         ::testing::Values(LockKind::kFcntl, LockKind::kFlock, LockKind::kOpenFile),
                         [](const auto& info) {
                           switch (info.param) {
                             case LockKind::kFcntl:
                               return "fcntl";
                             case LockKind::kFlock:
                               return "flock";
                             case LockKind::kOpenFile:
                               break;
                           }
                           return "ofd";
                         });

struct RefusalCase {
  const char* file;
  LockKind kind;  // the other program's lock, and the run's request that meets it
  const char* error;
  friend void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.file << (c.kind == LockKind::kFlock ? " flock " : " fcntl ") << c.error;
  }
};

class RefusedAfterHeldTest : public LockWaitTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

// Once the first request was answered "held", the lock manager refuses the waiting ones (an NFS
// lock manager that lost its state says ENOLCK): the run keeps asking until the deadline and
// then fails as for a lock held for good, neither reading the user file nor writing the report
// under the other program's lock.
TEST_P(RefusedAfterHeldTest, TheRunNeverGoesOnWithoutTheLock) {
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  const RefusalCase& c = GetParam();
  const std::string call = c.kind == LockKind::kFlock ? "flock" : "fcntl";
  LockHolder holder(dir / c.file, 0, 0, std::chrono::seconds(40), c.kind);
  ASSERT_TRUE(holder.held());
  auto start = std::chrono::steady_clock::now();
  // Only the calls on that file count: its first lock request is the real "held".
  RunResult run =
      RunGaldern(dir, {.shell = Traced("-P " + std::string(c.file) + " -e trace=" + call +
                                       " -e inject=" + call + ":error=" + c.error + ":when=2+")});
  double took = SecondsSince(start);
  ExpectHeldForGood(run, took, c.file);
  EXPECT_TRUE(StateOf(dir / "users.bbs") == users);
}

INSTANTIATE_TEST_SUITE_P(EachKindAndFile, RefusedAfterHeldTest,
                         ::testing::Values(RefusalCase{"users.bbs", LockKind::kFcntl, "ENOLCK"},
                                           RefusalCase{"users.bbs", LockKind::kFlock, "ENOLCK"},
                                           RefusalCase{"Ranking.Asc", LockKind::kFcntl, "ENOLCK"},
                                           RefusalCase{"Ranking.Asc", LockKind::kFlock, "ENOLCK"},
                                           RefusalCase{"users.bbs", LockKind::kFcntl, "EIO"},
                                           RefusalCase{"Ranking.Asc", LockKind::kFlock, "EIO"},
                                           RefusalCase{"Ranking.Asc", LockKind::kFcntl, "ENOMEM"},
                                           RefusalCase{"users.bbs", LockKind::kFlock, "EOPNOTSUPP"},
                                           RefusalCase{"Ranking.Asc", LockKind::kFcntl, "EBADF"}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           std::erase(name, '.');
                           return name +
                                  (info.param.kind == LockKind::kFlock ? "_flock_" : "_fcntl_") +
                                  info.param.error;
                         });

// A call the wait relies on that fails, and the signals the caller left blocked.
struct MachineryCase {
  const char* call;
  std::vector<int> blocked;
};

void PrintTo(const MachineryCase& c, std::ostream* out) {
  *out << c.call << " refused" << (c.blocked.empty() ? "" : ", SIGURG blocked by the caller");
}

class FailingMachineryTest : public LockWaitTest,
                             public ::testing::WithParamInterface<MachineryCase> {};

// Every call the wait relies on may fail: the wait then asks again without blocking, and a lock
// held for good still ends the run after about ten seconds; a brief one is still waited for.
// With the tick's signal blocked by the caller, a refused unblock leaves no tick to come.
TEST_P(FailingMachineryTest, TheWaitStaysBounded) {
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  if (UnderQemu()) GTEST_SKIP() << "under qemu-user the timer and signal calls are the emulator's";
  const MachineryCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (std::string_view(c.call) == "rt_sigaction") {
    GTEST_SKIP() << "the sanitizers' runtime stops when its own signal handlers are refused";
  }
#endif
  const std::string inject = std::string("-e inject=") + c.call + ":error=EINVAL";
  {
    LockHolder holder(dir / "Ranking.Asc", 0, 0, std::chrono::seconds(40));
    ASSERT_TRUE(holder.held());
    auto start = std::chrono::steady_clock::now();
    RunResult run = RunGaldern(
        dir,
        {.shell = Traced(inject), .blockedSignals = c.blocked, .watchdogMilliseconds = 60'000});
    double took = SecondsSince(start);
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_THAT(run.errors, ::testing::MatchesRegex(HeldError("Ranking.Asc"))) << WhatHappened(run);
    EXPECT_GE(took, 9.5);
    EXPECT_LT(took, 15);
  }
  LockHolder brief(dir / "Ranking.Asc", 0, 0, std::chrono::seconds(2));
  ASSERT_TRUE(brief.held());
  RunResult run = RunGaldern(
      dir, {.shell = Traced(inject), .blockedSignals = c.blocked, .watchdogMilliseconds = 60'000});
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, FailingMachineryTest,
    ::testing::Values(MachineryCase{"timer_create"}, MachineryCase{"timer_settime"},
                      MachineryCase{"rt_sigaction"}, MachineryCase{"rt_sigprocmask"},
                      MachineryCase{"rt_sigprocmask", {SIGURG}}),
    [](const ::testing::TestParamInfo<MachineryCase>& info) {
      return std::string(info.param.call) + (info.param.blocked.empty() ? "" : "_SigurgBlocked");
    });

// Another program that keeps its lock for a second at a time and lets go for 50 µs only: the
// blocking request that the wait's tick interrupts gets in at the first release, where asking
// every few milliseconds would nearly always miss it.
TEST_F(LockWaitTest, ALockLetGoForAnInstantIsTakenAtOnce) {
  for (LockKind kind : {LockKind::kFcntl, LockKind::kFlock}) {
    SCOPED_TRACE(kind == LockKind::kFcntl ? "fcntl" : "flock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Child locker("the locker", [&] {
      int fd = open((dir / "Ranking.Asc").c_str(), O_RDONLY);
      struct flock lock = {};
      lock.l_whence = SEEK_SET;
      for (bool first = true;; first = false) {
        lock.l_type = F_RDLCK;
        if (kind == LockKind::kFcntl) fcntl(fd, F_SETLKW, &lock);
        if (kind == LockKind::kFlock) flock(fd, LOCK_SH);
        if (first && write(ready[1], "y", 1) != 1) _exit(1);
        usleep(1'000'000);
        lock.l_type = F_UNLCK;
        if (kind == LockKind::kFcntl) fcntl(fd, F_SETLK, &lock);
        if (kind == LockKind::kFlock) flock(fd, LOCK_UN);
        usleep(50);
      }
    });
    close(ready[1]);
    ASSERT_TRUE(locker.started());
    char said = 0;
    ASSERT_EQ(read(ready[0], &said, 1), 1);
    close(ready[0]);
    // A release is an instant only: on a loaded machine the woken run may not be scheduled in
    // time, now and then. Asking every few milliseconds instead misses nearly every release,
    // and then the ten seconds run out.
    int missed = 0;
    for (int i = 0; i < 8; ++i) {
      auto start = std::chrono::steady_clock::now();
      RunResult run = RunWithin(dir, 30);
      EXPECT_EQ(run.status, 0) << "run " << i << ": " << WhatHappened(run);
      if (SecondsSince(start) >= 2.5) ++missed;
    }
    EXPECT_LE(missed, 2) << missed << " runs of 8 missed a release";
  }
}

// On a kernel without open-file-description locks (before Linux 3.15; the kit's preload
// library refuses them) the run asks again for the classic lock of its process, which a DOS
// program's lock holds off: each input and report waits for it as on any kernel.
class ClassicLockTest : public LockWaitTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (UnderQemu()) GTEST_SKIP() << "the preload library is this machine's";
    LockWaitTest::SetUp();
  }
};

TEST_P(ClassicLockTest, ADosProgramsLockIsWaitedFor) {
  kit::LockHolder holder(dir / GetParam(), 0, 0, std::chrono::milliseconds(2500));
  ASSERT_TRUE(holder.held());
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunGaldern(dir, {.shell = "eval \"LD_PRELOAD=" GALDERN_NO_OFD_LOCKS_LIBRARY
                                            " ASAN_OPTIONS=verify_asan_link_order=0 $GALDERN\""});
  const double took = SecondsSince(start);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors, "") << WhatHappened(run);
  EXPECT_GE(took, 2.0) << "read or written under the lock";
  EXPECT_LT(took, 8.0);
}

INSTANTIATE_TEST_SUITE_P(OnEachKindOfFile, ClassicLockTest,
                         ::testing::Values("Config.Ra", "users.bbs", "Ranking.Asc"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '.');
                           return name;
                         });

// A byte-range lock that goes after 8 s and a flock held for good: the two are waited for
// until one deadline, ten seconds from the first, as the diagnostic says.
TEST_F(LockWaitTest, BothKindsOfLockShareOneDeadline) {
  kit::LockHolder byteRange(dir / "Ranking.Asc", 0, 0, std::chrono::milliseconds(8000),
                            LockKind::kFcntl);
  kit::LockHolder flock(dir / "Ranking.Asc", 0, 0, std::chrono::milliseconds(60000),
                        LockKind::kFlock);
  ASSERT_TRUE(byteRange.held() && flock.held());
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunWithin(dir, 40);
  const double took = SecondsSince(start);
  ExpectHeldForGood(run, took, "Ranking.Asc", 12.5);  // not a deadline for each lock
}

struct LeaseCase {
  const char* file;
  bool write;  // a write lease, which the run's read breaks; else a read lease on a report
  friend void PrintTo(const LeaseCase& c, std::ostream* out) { *out << c.file; }
};

class LeaseTest : public LockWaitTest, public ::testing::WithParamInterface<LeaseCase> {
 protected:
  void SetUp() override {
    LockWaitTest::SetUp();
    if (IsSkipped()) return;
    const LeaseCase& c = GetParam();
    // Only the lease holder may have the file open for a write lease.
    if (!kit::LeaseHolderCan(dir / c.file, c.write)) GTEST_SKIP() << "no leases here";
  }
};

// A lease given back half a second after the run asked for the file: the run waits for it.
TEST_P(LeaseTest, ALeaseGivenBackIsWaitedFor) {
  const LeaseCase& c = GetParam();
  kit::LeaseHolder holder(dir / c.file, c.write, std::chrono::milliseconds(500));
  ASSERT_TRUE(holder.held());
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunWithin(dir, 30);
  double took = SecondsSince(start);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
  EXPECT_GE(took, 0.4);
  EXPECT_LT(took, 5);
}

// A lease never given back is a lock held for good: the held-lock failure after ten seconds.
TEST_P(LeaseTest, ALeaseNeverGivenBackIsALockHeldForGood) {
  const LeaseCase& c = GetParam();
  RunResult run;
  {
    kit::LeaseHolder holder(dir / c.file, c.write, std::chrono::milliseconds(-1));
    ASSERT_TRUE(holder.held());
    auto start = std::chrono::steady_clock::now();
    run = RunWithin(dir, 60);
    double took = SecondsSince(start);
    ExpectHeldForGood(run, took, c.file);
  }
  // The open is asked again every few milliseconds, with a pause between: beyond what a run costs
  // without a lease (under an emulator, mostly the emulator's own work), a wait that spun would
  // burn the ten seconds.
  RunResult plain = RunWithin(dir, 60);
  EXPECT_LT(run.cpuSeconds, plain.cpuSeconds + 3) << "the wait sleeps";
}

INSTANTIATE_TEST_SUITE_P(OnAReportAndTheUserFile, LeaseTest,
                         ::testing::Values(LeaseCase{"Ranking.Asc", false},
                                           LeaseCase{"users.bbs", true}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           std::erase(name, '.');
                           return name;
                         });

}  // namespace
}  // namespace galdern::e2e
