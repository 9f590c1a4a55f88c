// What the world around a run does to it: a kill at any moment, a file-size limit, links that
// lead into the inputs, FIFOs, another program's locks. None may leave a report that mixes two
// runs, overwrite an input, keep the run waiting for ever or fail a complete run.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "testing/e2e_util.h"
#include "testing/lock_holder.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;

bool HasCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The sample BBS in a directory of its own, and what a complete run writes there.
class OutsideFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LayOut(dir, {"", "", "Mi BBS"});
    config = StateOf(dir / "Config.Ra");
    users = StateOf(dir / "users.bbs");
  }
  void TearDown() override {
    EXPECT_TRUE(StateOf(dir / "Config.Ra") == config) << "Config.Ra changed";
    EXPECT_TRUE(StateOf(dir / "users.bbs") == users) << "users.bbs changed";
  }
  // The four reports of a complete run on the same BBS, made in a twin directory.
  static std::map<std::string, std::string> TodaysReports() {
    BbsDir twin;
    LayOut(twin, {"", "", "Mi BBS"});
    EXPECT_EQ(RunGaldern(twin).status, 0);
    std::map<std::string, std::string> reports;
    for (const char* report : kReports) reports[report] = twin.Read(report);
    return reports;
  }
  // A new FIFO of that name whose both ends the test holds: the run finds a reader, and the
  // reader sees the end of the report only when the test lets its own writing end go. The
  // reader blocks.
  struct HeldFifo {
    int reader = -1, writer = -1;
  };
  static HeldFifo MakeHeldFifo(const fs::path& path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    HeldFifo fifo{open(path.c_str(), O_RDONLY | O_NONBLOCK), -1};
    fifo.writer = open(path.c_str(), O_WRONLY);
    EXPECT_GE(fifo.reader, 0);
    EXPECT_GE(fifo.writer, 0);
    fcntl(fifo.reader, F_SETFL, 0);
    return fifo;
  }

  BbsDir dir;
  FileState config, users;
};

// Each report is yesterday's whole file, a prefix of today's, or today's whole file, wherever
// the run is killed: never today's first blocks on yesterday's tail.
TEST_F(OutsideFaultTest, ARunKilledAtAnyWriteLeavesNoMixedReport) {
  SKIP_UNDER_WINE();
  if (!HasCommand("strace")) GTEST_SKIP() << "needs strace";
  const std::map<std::string, std::string> today = TodaysReports();
  const std::string yesterday(20000, 'y');
  int prefixes = 0;  // kills that came in the middle of a report
  for (int write = 6; write < 400; write += 2) {
    SCOPED_TRACE("killed at write " + std::to_string(write));
    for (const char* report : kReports) dir.Write(report, yesterday);
    RunResult run =
        RunGaldern(dir, {.shell = Traced("-e trace=write -e inject=write:signal=KILL:when=" +
                                         std::to_string(write))});
    if (run.status != 128 + SIGKILL) break;  // the run made fewer writes
    for (const char* report : kReports) {
      std::string left = dir.Read(report);
      bool whole = left == yesterday || left == today.at(report);
      bool prefix = !whole && today.at(report).starts_with(left);
      EXPECT_TRUE(whole || prefix) << report << " mixes two runs (" << left.size() << " bytes)";
      prefixes += prefix && !left.empty();
    }
  }
  EXPECT_GT(prefixes, 0) << "no kill came in the middle of a report";
}

// The write that passes the limit fails like a full disk, instead of a signal ending the run.
TEST_F(OutsideFaultTest, AFileSizeLimitIsAFullDisk) {
  SKIP_UNDER_WINE();
  if (!HasCommand("prlimit")) GTEST_SKIP() << "needs prlimit";
  const std::string today = TodaysReports().at("Ranking.Asc");
  RunResult run = RunGaldern(dir, {.shell = "eval \"prlimit --fsize=3000 $GALDERN\""});
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, "", "Disk full"))) << WhatHappened(run);
  EXPECT_EQ(dir.Read("Ranking.Asc"), today.substr(0, 3000)) << "exactly the bytes that fitted";
  EXPECT_FALSE(dir.Has("Ranking.Ans"));
}

// The end of the run syncs through the files it wrote, never by opening them again.
TEST_F(OutsideFaultTest, AReportThatMayBeWrittenButNotReadCompletesTheRun) {
  SKIP_UNDER_WINE();
  dir.Write("Inicial.Asc", "old");
  fs::permissions(dir / "Inicial.Asc",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  RunResult run = RunGaldern(dir, {.unprivileged = true});
  fs::permissions(dir / "Inicial.Asc", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
  EXPECT_EQ(dir.Read("Inicial.Asc"), TodaysReports().at("Inicial.Asc"));
}

// A report name that leads to an input is refused before a byte of the input is cut.
TEST_F(OutsideFaultTest, AReportLinkedToAnInputIsRefused) {
  struct Case {
    std::string outputDir;
    int pass;  // the report that leads to an input
    std::function<void(const BbsDir&)> link;
  };
  const Case cases[] = {
      {"", 1, [](const BbsDir& d) { fs::create_hard_link(d / "users.bbs", d / "Ranking.Ans"); }},
      {"TXT\\", 2,
       [](const BbsDir& d) {
         fs::create_directory(d / "txt");
         fs::create_symlink("../Config.Ra", d / "txt/Inicial.Asc");
       }},
      {"", 3, [](const BbsDir& d) { fs::create_symlink(d / "users.bbs", d / "Inicial.Ans"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outputDir + kReports[c.pass]);
    BbsDir bbs;
    LayOut(bbs, {c.outputDir, "", "Mi BBS"});
    FileState before[] = {StateOf(bbs / "Config.Ra"), StateOf(bbs / "users.bbs")};
    c.link(bbs);
    RunResult run = RunGaldern(bbs);
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console),
              AsShown(FailedAt(c.pass, c.outputDir, "File already open")))
        << WhatHappened(run);
    EXPECT_TRUE(StateOf(bbs / "Config.Ra") == before[0]) << "Config.Ra changed";
    EXPECT_TRUE(StateOf(bbs / "users.bbs") == before[1]) << "users.bbs changed";
  }
}

// However little memory the run is given, it ends with its failure report, never with an abort
// of the C++ runtime: the address-space limit climbs through the band where even raising a
// failure needs memory that is not there. Where the program's own allocation fails the report
// is "Unprintable error" and "out of memory"; where the system's does (a directory listed on the
// way to a report), the report is that call's, and the line gives the system's words. (Below
// the band the system's loader refuses to start the program at all, status 127, before any of
// the program runs.)
TEST_F(OutsideFaultTest, NoMemoryShortageEndsTheRunWithoutItsReport) {
  SKIP_UNDER_WINE();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized build reserves far more address space than any limit here";
#endif
  if (UnderQemu()) GTEST_SKIP() << "the emulator needs the address space itself";
  if (!HasCommand("prlimit")) GTEST_SKIP() << "needs prlimit";
  int reported = 0;
  for (int kib = 1536; kib <= 6144; kib += 32) {
    RunResult run = RunGaldern(
        dir, {.shell = "eval \"prlimit --as=" + std::to_string(kib * 1024) + " $GALDERN\""});
    SCOPED_TRACE(std::to_string(kib) + " KiB: " + run.console);
    EXPECT_TRUE(run.status == 0 || run.status == 2 || run.status == 127)
        << run.status << WhatHappened(run);
    if (run.status == 2) {
      bool ours = run.errors == "galdern: out of memory\n";
      if (ours) {
        EXPECT_THAT(MaskLocations(run.console),
                    ::testing::EndsWith(ReportLine("Unprintable error")))
            << WhatHappened(run);
      } else {
        EXPECT_THAT(run.errors,
                    ::testing::MatchesRegex("galdern: [^\n]*: Cannot allocate memory[^\n]*\n"))
            << WhatHappened(run);
        EXPECT_THAT(MaskLocations(run.console),
                    ::testing::MatchesRegex(
                        "(.|\r|\n)*\r\n[A-Za-z/ ]+ in module GALDERN  at address ####:####\r\n"))
            << WhatHappened(run);
      }
      ++reported;
    }
  }
  EXPECT_GT(reported, 0) << "no limit fell into the band where memory runs out";
}

// Two report names that lead to one file: the later report is refused before a byte of it is
// written, so the earlier one stays whole.
TEST_F(OutsideFaultTest, TwoReportNamesForOneFileLoseNoReport) {
  struct Case {
    int pass;  // the report that leads to an earlier one
    std::function<void(const BbsDir&)> link;
  };
  const Case cases[] = {
      {1, [](const BbsDir& d) { fs::create_hard_link(d / "Ranking.Asc", d / "Ranking.Ans"); }},
      {1, [](const BbsDir& d) { fs::create_symlink("Ranking.Asc", d / "Ranking.Ans"); }},
      {2, [](const BbsDir& d) { fs::create_symlink(d / "Ranking.Asc", d / "Inicial.Asc"); }},
      {3,
       [](const BbsDir& d) {
         d.Write("Ranking.Ans", "yesterday");
         fs::create_hard_link(d / "Ranking.Ans", d / "Inicial.Ans");
       }},
  };
  const std::map<std::string, std::string> today = TodaysReports();
  for (const Case& c : cases) {
    SCOPED_TRACE(kReports[c.pass]);
    BbsDir bbs;
    LayOut(bbs, {"", "", "Mi BBS"});
    bbs.Write("Ranking.Asc", "yesterday");
    c.link(bbs);
    RunResult run = RunGaldern(bbs);
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(c.pass, "", "File already open")))
        << WhatHappened(run);
    EXPECT_EQ(bbs.Read("Ranking.Asc"), today.at("Ranking.Asc"));
    if (c.pass == 3) {
      EXPECT_EQ(bbs.Read("Ranking.Ans"), today.at("Ranking.Ans"));
    }
  }
}

TEST_F(OutsideFaultTest, AReportFifoWithoutAReaderFailsAtOnce) {
  SKIP_UNDER_WINE();
  ASSERT_EQ(mkfifo((dir / "Ranking.Ans").c_str(), 0600), 0);
  RunResult run = RunWithin(dir, 20);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(1, "", "Device unavailable")))
      << WhatHappened(run);
}

TEST_F(OutsideFaultTest, AReportFifoWithAReaderGetsTheWholeReport) {
  SKIP_UNDER_WINE();
  const HeldFifo fifo = MakeHeldFifo(dir / "Inicial.Asc");
  const int reader = fifo.reader, writer = fifo.writer;
  std::string piped;
  std::thread drain([&] {
    char buffer[4096];
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) {
      piped.append(buffer, static_cast<std::size_t>(got));
    }
  });
  RunResult run = RunWithin(dir, 20);
  close(writer);
  drain.join();
  close(reader);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
  EXPECT_EQ(piped, TodaysReports().at("Inicial.Asc"));
}

// A report FIFO with a small pipe whose reader holds it open: one that never reads ends the run
// after ten seconds, one that reads slowly but steadily gets the whole report.
// A reader of a report FIFO of one page: how much it takes at a time, and how often.
struct FifoReader {
  const char* name;
  std::size_t bytes;  // 0: it never reads
  int everyMilliseconds;
  bool completes;
  friend void PrintTo(const FifoReader& r, std::ostream* out) { *out << r.name; }
};

class FifoReportTest : public OutsideFaultTest, public ::testing::WithParamInterface<FifoReader> {};

// Each stall of the pipe gets ten seconds, however long the whole report takes; a pipe that
// stays full for ten seconds fails the run, whether its reader takes nothing or a byte now and
// then (a pipe has room only when a whole page of it is free).
TEST_P(FifoReportTest, EachStallOfTheReaderGetsTenSeconds) {
  SKIP_UNDER_WINE();
  const FifoReader& r = GetParam();
  const std::string today = TodaysReports().at("Ranking.Asc");
  fs::remove(dir / "Ranking.Asc");
  const HeldFifo fifo = MakeHeldFifo(dir / "Ranking.Asc");
  const int reader = fifo.reader, writer = fifo.writer;
  fcntl(reader, F_SETPIPE_SZ, 4096);
  std::string piped;
  std::atomic<bool> ended = false;  // the run is over: what is left is read at once
  std::thread drain([&] {  // to the end of the file, which comes when the test lets go of it
    std::vector<char> buffer(4096);
    while (r.bytes > 0) {
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(r.everyMilliseconds));
      ssize_t got = read(reader, buffer.data(), ended ? buffer.size() : r.bytes);
      if (got <= 0) break;
      piped.append(buffer.data(), static_cast<std::size_t>(got));
    }
  });
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunWithin(dir, 60);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ended = true;
  close(writer);
  drain.join();
  close(reader);
  if (r.completes) {
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(piped, today);
  } else {
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, "", "Device unavailable")))
        << WhatHappened(run);
    EXPECT_EQ(run.errors, "galdern: Ranking.Asc: the pipe stayed full for 10 seconds\n")
        << WhatHappened(run);
    EXPECT_GE(took.count(), 9.5);
    EXPECT_LT(took.count(), 30);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, FifoReportTest,
    ::testing::Values(FifoReader{"NeverReads", 0, 0, false},
                      FifoReader{"TakesAPieceEvery30ms", 512, 30, true},
                      // The whole report takes it about 12 s: longer than one stall may last.
                      FifoReader{"TakesAPageEvery4s", 4096, 4000, true},
                      FifoReader{"TakesAByteEvery4s", 1, 4000, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two reports through pipes whose reader takes a page every four seconds: every stall is short,
// the whole run is not, and no stall is counted against another's ten seconds.
TEST_F(OutsideFaultTest, ASteadyReaderSlowerThanTenSecondsInAllGetsEveryReport) {
  SKIP_UNDER_WINE();
  const std::map<std::string, std::string> today = TodaysReports();
  std::map<std::string, std::string> piped;
  std::vector<std::thread> readers;
  std::vector<HeldFifo> fifos;
  for (const char* report : {"Ranking.Asc", "Ranking.Ans"}) {
    fifos.push_back(MakeHeldFifo(dir / report));
    fcntl(fifos.back().reader, F_SETPIPE_SZ, 4096);
    readers.emplace_back([reader = fifos.back().reader, &out = piped[report]] {
      char page[4096];
      for (ssize_t got = 1; got > 0;) {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        got = read(reader, page, sizeof page);
        if (got > 0) out.append(page, static_cast<std::size_t>(got));
      }
    });
  }
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunWithin(dir, 60);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  for (const HeldFifo& fifo : fifos) close(fifo.writer);
  for (std::thread& reader : readers) reader.join();
  for (const HeldFifo& fifo : fifos) close(fifo.reader);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_GT(took.count(), 10) << "the run should have outlasted one patience";
  EXPECT_EQ(piped["Ranking.Asc"], today.at("Ranking.Asc"));
  EXPECT_EQ(piped["Ranking.Ans"], today.at("Ranking.Ans"));
}

TEST_F(OutsideFaultTest, AConfigRaThatIsNoFileFailsAtOnce) {
  SKIP_UNDER_WINE();
  const std::function<void(const fs::path&)> makers[] = {
      [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
      [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
  };
  for (const auto& make : makers) {
    BbsDir bbs;
    bbs.Write("users.bbs", kit::EncodeUserFile(kit::GoldenUsers()));
    make(bbs / "Config.Ra");
    RunResult run = RunWithin(bbs, 20);
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console),
              AsShown(std::string(kOpening) + ReportLine("Path/File access error")))
        << WhatHappened(run);
  }
}

struct LockCase {
  const char* file;
  off_t start, length;  // length 0: to the end of the file
  int pass;             // the pass that meets the lock; -1 for an input
  LockKind kind = LockKind::kFcntl;
  friend void PrintTo(const LockCase& c, std::ostream* out) { *out << c.file; }
};

class LockTest : public OutsideFaultTest, public ::testing::WithParamInterface<LockCase> {
 protected:
  // The run and how long it took.
  std::pair<RunResult, double> RunAgainstLock(int seconds) {
    const LockCase& c = GetParam();
    if (!dir.Has(c.file)) dir.Write(c.file, "old");
    LockHolder holder(dir / c.file, c.start, c.length, std::chrono::seconds(seconds), c.kind);
    EXPECT_TRUE(holder.held());
    auto start = std::chrono::steady_clock::now();
    RunResult run = RunWithin(dir, 60);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {run, took.count()};
  }
};

TEST_P(LockTest, ABriefLockIsWaitedFor) {
  SKIP_UNDER_WINE();
  auto [run, took] = RunAgainstLock(2);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("")))
      << "no line added while waiting" << WhatHappened(run);
  EXPECT_GE(took, 1.5);
  // Beyond what a run costs without a lock (under an emulator, mostly the emulator's own work):
  // a wait that spun would burn the two seconds.
  RunResult plain = RunWithin(dir, 60);
  EXPECT_LT(run.cpuSeconds, plain.cpuSeconds + 0.5) << "the wait sleeps";
}

// Another program that holds a lock for 100 ms, lets go for 2 ms and takes it again: the run
// gets in at a release, however short.
TEST_F(OutsideFaultTest, ShortLocksWithShortGapsDoNotStarveTheRun) {
  SKIP_UNDER_WINE();
  for (LockKind kind : {LockKind::kFcntl, LockKind::kFlock}) {
    SCOPED_TRACE(kind == LockKind::kFcntl ? "fcntl" : "flock");
    dir.Write("Ranking.Asc", "old");
    Child locker("the locker", [&] {
      int fd = open((dir / "Ranking.Asc").c_str(), O_RDONLY);
      struct flock lock = {};
      lock.l_whence = SEEK_SET;
      for (;;) {
        lock.l_type = F_RDLCK;
        if (kind == LockKind::kFcntl) fcntl(fd, F_SETLKW, &lock);
        if (kind == LockKind::kFlock) flock(fd, LOCK_SH);
        usleep(100'000);
        lock.l_type = F_UNLCK;
        if (kind == LockKind::kFcntl) fcntl(fd, F_SETLK, &lock);
        if (kind == LockKind::kFlock) flock(fd, LOCK_UN);
        usleep(2'000);
      }
    });
    ASSERT_TRUE(locker.started());
    usleep(20'000);
    for (int i = 0; i < 8; ++i) {
      RunResult run = RunWithin(dir, 30);
      EXPECT_EQ(run.status, 0) << "run " << i << ": " << WhatHappened(run);
    }
  }
}

TEST_P(LockTest, ALockHeldForGoodIsPermissionDeniedAfterTenSeconds) {
  SKIP_UNDER_WINE();
  auto [run, took] = RunAgainstLock(60);
  const LockCase& c = GetParam();
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console),
            AsShown(c.pass < 0 ? std::string(kOpening) + ReportLine("Permission denied")
                               : FailedAt(c.pass, "", "Permission denied")))
      << WhatHappened(run);
  EXPECT_THAT(run.errors,
              ::testing::MatchesRegex("galdern: " + std::string(c.file) +
                                      ": locked by another program( \\(pid [0-9]+, [^)]+\\))? for "
                                      "10 seconds\n"))
      << WhatHappened(run);
  EXPECT_GE(took, 9.5);
  EXPECT_LT(took, 30);
  if (c.pass >= 0) {
    EXPECT_EQ(dir.Read(c.file), "old");
  }
}

// What the caller did with its signals, against one kind of lock on a report.
struct CallerSignalsCase {
  LockKind kind;
  const char* situation;
  RunOptions options;
  friend void PrintTo(const CallerSignalsCase& c, std::ostream* out) { *out << c.situation; }
};

class CallerSignalsTest : public OutsideFaultTest,
                          public ::testing::WithParamInterface<CallerSignalsCase> {};

// The ten seconds hold whatever the caller did with its signals and timers: SIGALRM blocked (a
// daemon's worker thread) or ignored, the tick's SIGURG blocked. One wait is like another: a
// report's, with each kind of lock, stands for them all.
TEST_P(CallerSignalsTest, TheWaitIsBoundedWhateverTheCallersSignals) {
  SKIP_UNDER_WINE();
  const CallerSignalsCase& c = GetParam();
  dir.Write("Inicial.Asc", "old");
  LockHolder holder(dir / "Inicial.Asc", 0, 0, std::chrono::seconds(30), c.kind);
  ASSERT_TRUE(holder.held());
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunGaldern(dir, c.options);
  double took = SecondsSince(start);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_GE(took, 9.5);
  EXPECT_LT(took, 15);
}

INSTANTIATE_TEST_SUITE_P(
    OnAReport, CallerSignalsTest,
    ::testing::Values(
        CallerSignalsCase{LockKind::kFcntl, "SIGALRM blocked", {.blockedSignals = {SIGALRM}}},
        CallerSignalsCase{LockKind::kFcntl, "SIGALRM ignored", {.ignoredSignals = {SIGALRM}}},
        CallerSignalsCase{LockKind::kFcntl, "SIGURG blocked", {.blockedSignals = {SIGURG}}},
        CallerSignalsCase{LockKind::kFlock, "SIGALRM blocked", {.blockedSignals = {SIGALRM}}},
        CallerSignalsCase{LockKind::kFlock, "SIGALRM ignored", {.ignoredSignals = {SIGALRM}}},
        CallerSignalsCase{LockKind::kFlock, "SIGURG blocked", {.blockedSignals = {SIGURG}}}),
    [](const ::testing::TestParamInfo<CallerSignalsCase>& info) {
      std::string name = info.param.situation;
      std::erase(name, ' ');
      return name + (info.param.kind == LockKind::kFlock ? "_flock" : "_fcntl");
    });

// A caller's watchdog of 5 s against a lock held for 8 s: its SIGALRM ends the run at 5 s, as it
// would any program.
TEST_P(LockTest, TheCallersWatchdogStillFiresDuringTheWait) {
  SKIP_UNDER_WINE();
  const LockCase& c = GetParam();
  if (!dir.Has(c.file)) dir.Write(c.file, "old");
  LockHolder holder(dir / c.file, c.start, c.length, std::chrono::seconds(8), c.kind);
  ASSERT_TRUE(holder.held());
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunGaldern(dir, {.watchdogMilliseconds = 5000});
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 128 + SIGALRM) << WhatHappened(run);
  EXPECT_GE(took.count(), 4.8);
  EXPECT_LT(took.count(), 6.5);
}

// A mount without a lock manager (NFS without lockd, some FUSE file systems) refuses a lock
// with ENOLCK or EOPNOTSUPP: such a file system refuses nothing with that kind of lock, and the
// night goes on instead of blaming another program.
TEST_F(OutsideFaultTest, AFileSystemWithoutLocksRefusesNothing) {
  SKIP_UNDER_WINE();
  if (!HasCommand("strace")) GTEST_SKIP() << "needs strace";
  for (const char* call : {"fcntl", "flock"}) {
    for (const char* error : {"ENOLCK", "EOPNOTSUPP"}) {
      SCOPED_TRACE(std::string(call) + " " + error);
      auto start = std::chrono::steady_clock::now();
      RunResult run =
          RunGaldern(dir, {.shell = Traced("-P users.bbs -e trace=" + std::string(call) +
                                           " -e inject=" + call + ":error=" + error)});
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(run.status, 0) << WhatHappened(run);
      EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
      EXPECT_LT(took.count(), 5) << "waited for a lock nobody holds";
    }
  }
}

// The run waits at the summary's lock while its category report is moved away.
TEST_F(OutsideFaultTest, AReportMovedAwayAfterItsPassCompletesTheRun) {
  SKIP_UNDER_WINE();
  dir.Write("Inicial.Asc", "old");
  LockHolder holder(dir / "Inicial.Asc", 0, 0, std::chrono::seconds(2));
  ASSERT_TRUE(holder.held());
  // Moved once the run waits at the summary's lock: the holder's lock and the run's request.
  // Ranking.Ans there first: the table of locks alone was seen to count two before the run came
  // to the summary (under a loaded emulator), and the mover then found nothing to move.
  RunResult run = RunGaldern(dir, {.shell = "(" + WaitForFile("Ranking.Ans") + "; " +
                                            WaitForLocksOn(dir / "Inicial.Asc", 2) +
                                            "; mkdir moved && mv Ranking.A* moved/) & "
                                            "eval \"$GALDERN\"; status=$?; wait; exit $status"});
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
  // What the mover said, should it have found no report to move.
  ASSERT_TRUE(dir.Has("moved/Ranking.Asc")) << run.rawErrors;
  EXPECT_EQ(dir.Read("moved/Ranking.Asc"), TodaysReports().at("Ranking.Asc"));
}

std::string LockCaseName(const ::testing::TestParamInfo<LockCase>& info) {
  std::string name = info.param.file;
  std::erase(name, '.');
  return name + (info.param.kind == LockKind::kFlock ? "_flock" : "");
}

INSTANTIATE_TEST_SUITE_P(OnEachKindOfFile, LockTest,
                         ::testing::Values(LockCase{"users.bbs", 1016, 1016, -1},
                                           LockCase{"Config.Ra", 0, 0, -1},
                                           LockCase{"Inicial.Asc", 0, 0, 2},
                                           LockCase{"users.bbs", 0, 0, -1, LockKind::kFlock},
                                           LockCase{"Config.Ra", 0, 0, -1, LockKind::kFlock},
                                           LockCase{"Inicial.Asc", 0, 0, 2, LockKind::kFlock}),
                         LockCaseName);

// While the run reads or writes a file it holds both kinds of lock on it, so that a DOS
// emulator (fcntl) and a script using flock(1) both see it. The run is held for a moment, by
// strace, right after it has locked the user file and the first report, and the
// kernel's table of locks is read meanwhile.
TEST_F(OutsideFaultTest, TheRunHoldsBothKindsOfLockOnWhatItReadsAndWrites) {
  SKIP_UNDER_WINE();
  if (!HasCommand("strace")) GTEST_SKIP() << "needs strace";
  struct Case {
    const char* file;
    const char* pause;  // the call, with its place among its kind
    const char* kind;   // what the locks are: READ or WRITE
  };
  const Case cases[] = {
      // Each file takes its flock after its fcntl lock: Config.Ra's is the first call, and an
      // input's close gives its flock back without a call.
      {"users.bbs", "flock:delay_exit=1500000:when=2", "READ"},
      {"Ranking.Asc", "flock:delay_exit=1500000:when=3", "WRITE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir.Write("Ranking.Asc", "old");
    const std::string name = LockTableName(dir / c.file);
    // Both locks are listed from the flock on until the held run goes on.
    RunResult run =
        RunGaldern(dir, {.shell = Traced(std::string("-e trace=flock -e inject=") + c.pause) +
                                  " & " + ListLocksOn(dir / c.file, 2, "locks.txt") + "; wait"});
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    // "1: FLOCK  ADVISORY  WRITE 4711 08:01:123456 0 EOF", one line per lock.
    std::set<std::string> held;
    std::istringstream locks(dir.Read("locks.txt"));
    for (std::string line; std::getline(locks, line);) {
      if (line.find(name) == std::string::npos) continue;
      std::istringstream words(line);
      std::string number, kind, advisory, access;
      words >> number >> kind >> advisory >> access;
      held.insert(kind + " " + access);
    }
    // The byte-range lock belongs to the open file, as the flock does (OFDLCK).
    EXPECT_EQ(held, (std::set<std::string>{std::string("FLOCK ") + c.kind,
                                           std::string("OFDLCK ") + c.kind}));
    fs::remove(dir / "locks.txt");
  }
}

}  // namespace
}  // namespace galdern::e2e
