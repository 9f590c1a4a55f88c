// A dry run: the whole night, with every rule of a real one, and every report written nowhere.
// It says where each report would go, and leaves the disk as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/prctl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "testing/e2e_util.h"
#include "testing/lock_holder.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;

RunResult DryRun(const BbsDir& dir, const std::string& more = "") {
  return RunGaldern(dir, {.shell = "eval \"$GALDERN --dry-run" + more + "\""});
}

// Every entry of the folder and what it holds, to show that a run left it as it was.
std::map<std::string, FileState> Contents(const BbsDir& dir) {
  std::map<std::string, FileState> contents;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    contents[fs::relative(entry.path(), dir.path()).string()] =
        entry.is_regular_file() ? StateOf(entry.path()) : FileState{};
  }
  return contents;
}

std::string Planned(const std::string& name, const std::string& hostName, bool present) {
  return "galdern: " + name + (name == hostName ? "" : " (" + hostName + ")") +
         (present ? ": dry run: would be replaced, left as it is\n"
                  : ": dry run: would be created, not made\n");
}

TEST(DryRunTest, TheNightRunsAndNothingIsWritten) {
  for (bool yesterday : {false, true}) {
    SCOPED_TRACE(yesterday ? "yesterday's reports there" : "a first night");
    BbsDir dir;
    fs::create_directory(dir / "TXT");
    LayOut(dir, {"C:\\RA\\TXT\\", "", "Mi BBS", "C:\\RA\\"});
    if (yesterday) {
      for (const char* report : kReports) dir.Write(std::string("TXT/") + report, "yesterday");
    }
    auto before = Contents(dir);
    RunResult run = DryRun(dir);
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(run.console, AsShown(CompleteConsole("C:\\RA\\TXT\\"))) << WhatHappened(run);
    // Each named as Config.Ra names it, as the console does, and as the system spells it.
    std::string planned;
    for (const char* report : kReports) {
      std::string hostName = std::string(UnderWine() ? "TXT\\" : "TXT/") + report;
      planned += Planned(std::string("C:\\RA\\TXT\\") + report, hostName, yesterday);
    }
    EXPECT_EQ(run.errors, planned) << WhatHappened(run);
    EXPECT_TRUE(Contents(dir) == before) << "the dry run changed the BBS folder";
  }
}

// A night that would fail fails the same way, at the same report, and writes nothing either.
TEST(DryRunTest, ANightThatWouldFailEndsAsItWould) {
  struct Case {
    const char* situation;
    kit::ConfigFixture config;
    int status;
    std::string console;
  };
  const Case cases[] = {
      {"no report folder", {"NOWHERE\\", "", "X"}, 2, FailedAt(0, "NOWHERE\\", "Path not found")},
      {"no user file",
       {"", "NOWHERE\\", "X"},
       1,
       std::string(kOpening) + " ** error: El archivo \"nowhere\\users.bbs\" no existe.\x07\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    BbsDir dir;
    LayOut(dir, c.config);
    auto before = Contents(dir);
    RunResult real = RunGaldern(dir);
    ASSERT_TRUE(Contents(dir) == before) << "the real run wrote something";
    RunResult run = DryRun(dir);
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    EXPECT_EQ(real.status, c.status) << WhatHappened(real);
    EXPECT_EQ(MaskLocations(run.console), AsShown(c.console)) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), MaskLocations(real.console)) << WhatHappened(run);
    EXPECT_TRUE(Contents(dir) == before);
  }
}

// What each report is decides the night as much as its folder: the dry run says what is there
// and ends with the status the night has, at the same report, with the same console, and changes
// nothing. The night is run after it on the same BBS.
TEST(DryRunTest, WhatEachReportIsEndsItAsTheNightEnds) {
  SKIP_UNDER_WINE();
  enum Setup { kFifo, kFifoRead, kFifoAwaited, kFullDevice, kNullDevice, kSocket };
  struct Case {
    const char* situation;
    Setup setup;
    int status;
    std::string errors;  // of the dry run, as a pattern
  };
  const Case cases[] = {
      {"a FIFO no program reads", kFifo, 2,
       "galdern: Ranking\\.Asc: No such device or address \\(a FIFO no program reads\\)\n"},
      {"a FIFO a program holds open", kFifoRead, 0,
       "galdern: Ranking\\.Asc: dry run: a FIFO \\(read by pid [0-9]+, sleep\\): would be "
       "written to, left as it is\n(.|\n)*"},
      {"a FIFO a program waits to open", kFifoAwaited, 0,
       "galdern: Ranking\\.Asc: dry run: a FIFO \\(read by a program that was waiting to open "
       "it\\): would be written to, left as it is\n(.|\n)*"},
      {"a device that refuses writes", kFullDevice, 2,
       "galdern: Ranking\\.Asc \\(Ranking\\.Asc\\): no room left on the disk, or the file-size "
       "limit was reached\n|galdern: Ranking\\.Asc: no room left on the disk, or the file-size "
       "limit was reached\n"},
      {"a device that takes them", kNullDevice, 0,
       "galdern: Ranking\\.Asc: dry run: a device: would be written to, left as it is\n(.|\n)*"},
      {"a socket", kSocket, 2,
       "galdern: Ranking\\.Asc: No such device or address \\(a socket\\)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    switch (c.setup) {
      case kFifo:
      case kFifoRead:
      case kFifoAwaited:
        ASSERT_EQ(mkfifo((dir / "Ranking.Asc").c_str(), 0644), 0);
        break;
      case kFullDevice:
        fs::create_symlink("/dev/full", dir / "Ranking.Asc");
        break;
      case kNullDevice:
        fs::create_symlink("/dev/null", dir / "Ranking.Asc");
        break;
      case kSocket:
        MakeSocket(dir / "Ranking.Asc");
        break;
    }
    // A reader that holds the FIFO open (reading and writing, so that its open does not wait),
    // or one that waits in its open for a writer, as `cat` does.
    std::string reader;
    if (c.setup == kFifoRead) reader = "sleep 30 <> Ranking.Asc & r=$!; ";
    if (c.setup == kFifoAwaited) {
      reader = "cat Ranking.Asc > got & r=$!; " +
               WaitUntil("grep -q wait_for_partner /proc/$r/wchan", "cat waiting in its open") +
               "; ";
    }
    auto run = [&](const std::string& words) {
      std::string stop = reader.empty() ? "" : "kill $r 2>/dev/null; wait $r; ";
      return RunGaldern(dir, {.shell = reader + "eval \"$GALDERN" + words + "\"; s=$?; " + stop +
                                       "rm -f got; exit $s"});
    };
    auto before = Contents(dir);
    auto start = std::chrono::steady_clock::now();
    RunResult dry = run(" --dry-run");
    EXPECT_LT(SecondsSince(start), 5.0) << "the dry run waited";
    EXPECT_EQ(dry.status, c.status) << WhatHappened(dry);
    EXPECT_THAT(dry.errors, ::testing::MatchesRegex(c.errors)) << WhatHappened(dry);
    EXPECT_TRUE(Contents(dir) == before) << "the dry run changed the BBS folder";
    RunResult night = run("");
    EXPECT_EQ(night.status, c.status) << WhatHappened(night);
    EXPECT_EQ(MaskLocations(dry.console), MaskLocations(night.console)) << WhatHappened(dry);
  }
}

// As another account meets them, where access checks are not root's to pass: a directory in a
// report's place, a report folder the account may not write, a report it may not write. The dry
// run ends as the night does, at the same report, and its line gives the refusal's words.
TEST(DryRunTest, WhatTheAccountMayNotWriteEndsItAsTheNightEnds) {
  SKIP_UNDER_WINE();
  if (!RunningAsRoot()) GTEST_SKIP() << "the account nobody is taken by a run of root's";
  struct Case {
    const char* situation;
    const char* outputDir;
    std::function<void(const BbsDir&)> make;
    std::string reason;  // of the dry run's failing line
  };
  const Case cases[] = {
      {"a directory in a report's place", "",
       [](const BbsDir& d) { fs::create_directory(d / "Ranking.Asc"); }, "Is a directory"},
      {"a report folder it may not write", "TXT\\",
       [](const BbsDir& d) {
         fs::create_directory(d / "TXT");
         fs::permissions(d / "TXT", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
       },
       "Permission denied"},
      {"a report it may not write", "",
       [](const BbsDir& d) {
         d.Write("Ranking.Asc", "yesterday");
         fs::permissions(d / "Ranking.Asc",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    BbsDir dir;
    LayOut(dir, {c.outputDir, "", "Mi BBS"});
    c.make(dir);
    auto before = Contents(dir);
    RunResult dry = RunGaldern(dir, {.unprivileged = true, .shell = "eval \"$GALDERN --dry-run\""});
    EXPECT_EQ(dry.status, 2) << WhatHappened(dry);
    EXPECT_THAT(dry.errors, HasSubstr(": " + c.reason)) << WhatHappened(dry);
    EXPECT_TRUE(Contents(dir) == before) << "the dry run changed the BBS folder";
    RunResult night = RunGaldern(dir, {.unprivileged = true});
    EXPECT_EQ(night.status, 2) << WhatHappened(night);
    EXPECT_EQ(MaskLocations(dry.console), MaskLocations(night.console)) << WhatHappened(dry);
  }
}

// A report another program holds locked now ends the dry run at once with the status the night
// would have if the holder kept it, the holder named where the system says who it is; nothing
// is locked, waited for or written.
TEST(DryRunTest, AReportLockedNowEndsItAtOnceAsTheNightWouldEnd) {
  SKIP_UNDER_WINE();
  for (kit::LockKind kind :
       {kit::LockKind::kFcntl, kit::LockKind::kFlock, kit::LockKind::kOpenFile}) {
    SCOPED_TRACE(static_cast<int>(kind));
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    dir.Write("Ranking.Asc", "yesterday");
    kit::LockHolder holder(dir / "Ranking.Asc", 0, 0, std::chrono::milliseconds(30000), kind);
    ASSERT_TRUE(holder.held());
    auto start = std::chrono::steady_clock::now();
    RunResult run = DryRun(dir);
    EXPECT_LT(SecondsSince(start), 5.0) << "the dry run waited for the lock";
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, "", "Permission denied")))
        << WhatHappened(run);
    std::string program = kit::ReadFile("/proc/" + std::to_string(holder.pid()) + "/comm");
    program.erase(program.find_last_not_of('\n') + 1);
    std::string named = kind == kit::LockKind::kOpenFile
                            ? ""
                            : " (pid " + std::to_string(holder.pid()) + ", " + program + ")";
    EXPECT_EQ(run.errors, "galdern: Ranking.Asc: locked by another program" + named +
                              " now; the night would wait 10 seconds for it\n")
        << WhatHappened(run);
    EXPECT_EQ(dir.Read("Ranking.Asc"), "yesterday");
  }
}

// On Windows a report another program holds without sharing ends the dry run at once, as it
// would end the night after ten seconds; the file is as it was.
TEST(DryRunTest, AReportHeldWithoutSharingEndsItAtOnce) {
  if (!UnderWine()) GTEST_SKIP() << "Windows sharing modes; runs under Wine";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  dir.Write("Ranking.Asc", "yesterday");
  RunResult run;
  auto start = std::chrono::steady_clock::now();
  {
    HeldByWindowsProgram holder(dir.path(), "Ranking.Asc");
    ASSERT_TRUE(holder.held());
    start = std::chrono::steady_clock::now();
    run = DryRun(dir);
  }
  EXPECT_LT(SecondsSince(start), 5.0) << "the dry run waited for the holder";
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, "", "Permission denied")))
      << WhatHappened(run);
  EXPECT_EQ(run.errors,
            "galdern: Ranking.Asc: locked by another program now; the night would wait 10 "
            "seconds for it\n")
      << WhatHappened(run);
  EXPECT_EQ(dir.Read("Ranking.Asc"), "yesterday");
}

// On Windows a read-only report (the attribute, a file without write permission under Wine)
// refuses the night's open for writing, whoever runs it: the dry run ends there too, and the
// file is as it was. (Wine run as root would let the night write it; Windows never does.)
TEST(DryRunTest, AReadOnlyReportEndsItAsWindowsWouldEndTheNight) {
  if (!UnderWine()) GTEST_SKIP() << "the read-only attribute; runs under Wine";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  dir.Write("Ranking.Asc", "yesterday");
  fs::permissions(dir / "Ranking.Asc",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult run = DryRun(dir);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, "", "Path/File access error")))
      << WhatHappened(run);
  EXPECT_EQ(run.errors, "galdern: Ranking.Asc: Access denied\n") << WhatHappened(run);
  EXPECT_EQ(dir.Read("Ranking.Asc"), "yesterday");
}

// The pid a flock names is the process that took it, which may have left the open file to a
// child and gone on to other work: that pid is named only while it has the file open.
TEST(DryRunTest, ALocksPidIsNamedOnlyWhileItHasTheFileOpen) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  dir.Write("Ranking.Asc", "yesterday");
  fs::path report = dir / "Ranking.Asc";
  // The taker locks, leaves the open file to a child that keeps it, closes its own and becomes
  // a sleep that holds nothing.
  kit::Holder taker(
      "the lock taker",
      [&] {
        int fd = open(report.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
        pid_t parent = getpid();
        pid_t keeper = fork();
        if (keeper < 0) return false;
        if (keeper == 0) {
          prctl(PR_SET_PDEATHSIG, SIGKILL);
          if (getppid() != parent) _exit(0);
          for (;;) pause();
        }
        close(fd);
        return true;
      },
      [] {
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
      });
  ASSERT_TRUE(taker.held());
  RunResult run = RunGaldern(
      dir, {.shell = WaitUntil("grep -q sleep /proc/" + std::to_string(taker.pid()) + "/comm",
                               "the taker asleep") +
                     "; eval \"$GALDERN --dry-run\""});
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(run.errors,
            "galdern: Ranking.Asc: locked by another program now; the night would wait 10 "
            "seconds for it\n")
      << WhatHappened(run);
}

// On a busy machine other programs take and let go of locks all the time (a BBS's nodes, a file
// server). The kernel hands its table of locks over a page at a time and finds its place again
// by counting entries: a lock let go of between two pages must not hide one held all along, and
// every dry run meets the report's lock.
TEST(DryRunTest, ALockHeldAllAlongIsSeenWhileOtherLocksComeAndGo) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  dir.Write("Ranking.Asc", "yesterday");
  fs::create_directory(dir / "busy");
  // The report's lock is in the kernel's list of the last processor, which the table shows last.
  kit::Holder report(
      "the report's lock",
      [&] {
        cpu_set_t last;
        CPU_ZERO(&last);
        CPU_SET(static_cast<int>(std::thread::hardware_concurrency()) - 1, &last);
        sched_setaffinity(0, sizeof last, &last);
        return kit::TakeLock(dir / "Ranking.Asc", 0, 0, kit::LockKind::kFlock);
      },
      [] {
        for (;;) pause();
      });
  ASSERT_TRUE(report.held());
  // Neighbours on the other processors, each taking a hundred locks and letting go of them all,
  // without end.
  std::vector<std::unique_ptr<kit::Holder>> neighbours;
  for (int n = 0; n < 4; ++n) {
    auto files = std::make_shared<std::vector<int>>();
    neighbours.push_back(std::make_unique<kit::Holder>(
        "a busy neighbour",
        [&dir, n, files] {
          for (int i = 0; i < 100; ++i) {
            fs::path file = dir / "busy" / (std::to_string(n) + "-" + std::to_string(i));
            int fd = open(file.c_str(), O_RDWR | O_CREAT, 0600);
            if (fd < 0) return false;
            files->push_back(fd);
          }
          return true;
        },
        [files] {
          for (;;) {
            for (int fd : *files) flock(fd, LOCK_EX);
            for (int fd : *files) flock(fd, LOCK_UN);
          }
        }));
    ASSERT_TRUE(neighbours.back()->held());
  }
  for (int run = 0; run < 100; ++run) {
    RunResult dry = DryRun(dir);
    ASSERT_EQ(dry.status, 2) << "dry run " << run << ": " << WhatHappened(dry);
    EXPECT_THAT(dry.errors, HasSubstr("Ranking.Asc: locked by another program"))
        << WhatHappened(dry);
  }
}

// The words beside it are named as ignored; the run is still a dry one.
TEST(DryRunTest, OtherWordsBesideItAreNamed) {
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  RunResult run = DryRun(dir, " -v");
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_THAT(run.errors, ::testing::StartsWith("galdern: the command line is ignored: -v\n"))
      << WhatHappened(run);
  EXPECT_THAT(run.errors, HasSubstr(Planned("Ranking.Asc", "Ranking.Asc", false)))
      << WhatHappened(run);
  for (const char* report : kReports) EXPECT_FALSE(dir.Has(report)) << report;
}

// A word a sysop may have meant for the dry run is taken for it, and named: one who typed
// --DRY-RUN, or /dry-run as on Windows, believes nothing is written.
TEST(DryRunTest, ANearMissOfItsWordIsADryRunToo) {
  for (const std::string word : {"--dryrun", "--DRY-RUN", "--dry-run=yes", "/dry-run", "-dry"}) {
    SCOPED_TRACE(word);
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    dir.Write("Ranking.Asc", "yesterday");
    auto before = Contents(dir);
    RunResult run = RunGaldern(dir, {.shell = "eval \"$GALDERN " + word + "\""});
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_THAT(run.errors,
                ::testing::StartsWith("galdern: " + word +
                                      " is taken for --dry-run: no report is written\n"))
        << WhatHappened(run);
    EXPECT_THAT(run.errors, HasSubstr(Planned("Ranking.Asc", "Ranking.Asc", true)))
        << WhatHappened(run);
    EXPECT_TRUE(Contents(dir) == before) << "a near miss wrote the reports";
  }
}

}  // namespace
}  // namespace galdern::e2e
