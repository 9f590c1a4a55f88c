// The end of a run puts what it wrote on the disk, and nothing of other programs: each report
// file, and the directory of each report it created, through the descriptors it kept; a
// write-back error there fails the run. strace shows the real calls (with the paths of their
// descriptors) and injects the faults; a tmpfs in a mount namespace of its own is a second file
// system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;

bool HasStrace() { return std::system("command -v strace >/dev/null") == 0; }
bool CanMount() { return RunningAsRoot() && std::system("unshare -m true 2>/dev/null") == 0; }

// The calls of a run that put data on the disk, as strace saw them with the paths of their
// descriptors ("fsync(4</tmp/x/Ranking.Asc>) = 0"), and the run.
struct TracedRun {
  RunResult run;
  std::vector<std::string> syncs;
};

constexpr const char* kSyncCalls = "fsync,fdatasync,syncfs,sync,sync_file_range";

TracedRun RunTraced(const BbsDir& dir, const std::string& inject = "",
                    const std::string& before = "") {
  std::string trace = (dir.path().parent_path() / (dir.path().filename().string() + ".trace"));
  std::string script = before + Traced(std::string("-y -e trace=") + kSyncCalls +
                                           (inject.empty() ? "" : " -e inject=" + inject),
                                       trace);
  RunResult run = RunGaldern(dir, {.shell = before.empty() ? script : InMountNamespace(script)});
  TracedRun traced{run, {}};
  std::istringstream lines(kit::ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("+++") && !line.starts_with("---")) traced.syncs.push_back(line);
  }
  fs::remove(trace);
  return traced;
}

// "fsync(4</tmp/x/Ranking.Asc>) = 0" as "fsync Ranking.Asc = 0", and
// "sync_file_range(4</tmp/x/Ranking.Asc>, 0, 0, SYNC_FILE_RANGE_WRITE) = 0" as
// "sync_file_range Ranking.Asc = 0": the call, the last part of its path ("." for the BBS
// directory itself) and its result.
std::vector<std::string> Calls(const TracedRun& traced, const BbsDir& dir) {
  std::vector<std::string> calls;
  for (const std::string& line : traced.syncs) {
    std::size_t open = line.find('<');
    std::size_t close = open == std::string::npos ? open : line.find('>', open);
    std::size_t result = line.rfind(") = ");
    if (close == std::string::npos || result == std::string::npos) {
      calls.push_back(line);
      continue;
    }
    fs::path path = line.substr(open + 1, close - open - 1);
    std::string name = path == dir.path() ? "." : path.filename().string();
    calls.push_back(line.substr(0, line.find('(')) + " " + name + line.substr(result + 1));
  }
  return calls;
}

// The calls that put data on the disk, without the writeback hints that come before them.
std::vector<std::string> Syncs(const TracedRun& traced, const BbsDir& dir) {
  std::vector<std::string> calls;
  for (std::string& call : Calls(traced, dir)) {
    if (!call.starts_with("sync_file_range ")) calls.push_back(std::move(call));
  }
  return calls;
}

TEST(SyncTest, EachReportAndTheFolderOfANewOneArePutOnTheDisk) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  TracedRun first = RunTraced(dir);
  EXPECT_EQ(first.run.status, 0) << WhatHappened(first.run);
  EXPECT_THAT(
      Syncs(first, dir),
      ::testing::ElementsAre("fsync Ranking.Asc = 0", "fsync . = 0", "fsync Ranking.Ans = 0",
                             "fsync Inicial.Asc = 0", "fsync Inicial.Ans = 0"))
      << "no file system's sync: it would wait for other programs' data";
  TracedRun again = RunTraced(dir);
  EXPECT_EQ(again.run.status, 0) << WhatHappened(again.run);
  EXPECT_THAT(Syncs(again, dir),
              ::testing::ElementsAre("fsync Ranking.Asc = 0", "fsync Ranking.Ans = 0",
                                     "fsync Inicial.Asc = 0", "fsync Inicial.Ans = 0"))
      << "reports already there: their folder's entries are on the disk";
}

// The writeback of every kept file is started before the first fsync, so that a journal can take
// them together; a file system that refuses the hint changes nothing but that.
TEST(SyncTest, EveryWritebackStartsBeforeTheFirstFsync) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  const std::vector<std::string> syncs = {"fsync Ranking.Asc = 0", "fsync . = 0",
                                          "fsync Ranking.Ans = 0", "fsync Inicial.Asc = 0",
                                          "fsync Inicial.Ans = 0"};
  for (const char* refusal : {"", "sync_file_range:error=EINVAL", "sync_file_range:error=ENOSYS",
                              "sync_file_range:error=ESPIPE"}) {
    SCOPED_TRACE(refusal);
    for (const char* report : kReports) fs::remove(dir / report);
    TracedRun traced = RunTraced(dir, refusal);
    EXPECT_EQ(traced.run.status, 0) << WhatHappened(traced.run);
    EXPECT_EQ(traced.run.errors, "") << WhatHappened(traced.run);
    std::vector<std::string> calls = Calls(traced, dir);
    ASSERT_EQ(calls.size(), 2 * syncs.size()) << ::testing::PrintToString(calls);
    for (std::size_t i = 0; i < syncs.size(); ++i) {
      // The same files, in the same order: each hint names the file its fsync puts on the disk.
      std::string hinted = calls[i], synced = syncs[i];
      EXPECT_EQ(hinted.substr(0, hinted.rfind(" = ")),
                "sync_file_range" + synced.substr(5, synced.rfind(" = ") - 5));
      EXPECT_EQ(calls[syncs.size() + i], synced);
    }
  }
}

// A write-back error fails the run, named as every other line names its report. A file system
// that turned read-only under the run (an ext4 that aborted its journal) lost what was written,
// and says so with EROFS.
TEST(SyncTest, AWriteBackErrorIsADeviceError) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  struct Case {
    const char* inject;
    kit::ConfigFixture config;
    const char* diagnostic;
  };
  const kit::ConfigFixture here{"", "", "Mi BBS"};
  const kit::ConfigFixture drive{"C:\\RA\\TXT\\", "", "Mi BBS", "C:\\RA\\"};
  const Case cases[] = {
      {"EIO:when=1", here, "galdern: Ranking.Asc: Input/output error (putting it on the disk)\n"},
      {"EIO:when=2", here,
       "galdern: Ranking.Asc: Input/output error (putting its directory entry on the disk)\n"},
      {"EIO:when=5", here, "galdern: Inicial.Ans: Input/output error (putting it on the disk)\n"},
      {"EROFS:when=1", here,
       "galdern: Ranking.Asc: Read-only file system (putting it on the disk)\n"},
      {"EROFS:when=2", here,
       "galdern: Ranking.Asc: Read-only file system (putting its directory entry on the disk)\n"},
      {"EIO:when=3", drive,
       "galdern: C:\\RA\\TXT\\Ranking.Ans (TXT/Ranking.Ans): Input/output error (putting it on "
       "the disk)\n"},
      {"EROFS:when=5", drive,
       "galdern: C:\\RA\\TXT\\Inicial.Ans (TXT/Inicial.Ans): Read-only file system (putting it "
       "on the disk)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inject + std::string(" ") + c.config.outputDir);
    BbsDir dir;
    LayOut(dir, c.config);
    if (!c.config.outputDir.empty()) fs::create_directory(dir / "TXT");
    TracedRun traced = RunTraced(dir, std::string("fsync:error=") + c.inject);
    EXPECT_EQ(traced.run.status, 2) << WhatHappened(traced.run);
    EXPECT_EQ(MaskLocations(traced.run.console),
              AsShown(CompleteConsole(c.config.outputDir) + ReportLine("Device I/O error")))
        << WhatHappened(traced.run);
    EXPECT_EQ(traced.run.errors, c.diagnostic) << WhatHappened(traced.run);
  }
}

// EINVAL is a file that cannot be synced (proc, some FUSE mounts), and need not be.
TEST(SyncTest, AFileThatCannotBeSyncedNeedNotBe) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  TracedRun traced = RunTraced(dir, "fsync:error=EINVAL");
  EXPECT_EQ(traced.run.status, 0) << WhatHappened(traced.run);
  EXPECT_EQ(traced.run.errors, "") << WhatHappened(traced.run);
}

// A real ext4 with a journal (errors=remount-ro, as Debian mounts its root), on a loop device in
// a mount namespace of the test's own, aborted while the run waits to enter its first fsync:
// what the run wrote never reaches the disk, and the run must not call it a clean night.
TEST(SyncTest, AFileSystemThatAbortedUnderTheRunFailsIt) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  if (!CanMount()) GTEST_SKIP() << "needs root and mount namespaces";
  if (std::system("command -v mkfs.ext4 >/dev/null && test -e /dev/loop-control") != 0) {
    GTEST_SKIP() << "needs mkfs.ext4 and loop devices";
  }
  BbsDir dir;
  LayOut(dir, {"TXT\\", "", "Mi BBS"});
  const std::string image = dir.path().string() + ".ext4";
  // The console file ends in the run's last line, an empty one after the last report, once every
  // report is closed: the run is then at, or just before, its end-of-run commit.
  const std::string script =
      "truncate -s 16M " + image + " && mkfs.ext4 -q -F " + image +
      " || exit 99; "
      "mkdir bbs && mount -o loop,errors=remount-ro " +
      image +
      " bbs || exit 99; "
      "mkdir bbs/TXT && cp Config.Ra users.bbs bbs/ && cd bbs || exit 99; " +
      Traced("-e trace=fsync -e inject=fsync:delay_enter=3000000:when=1") +
      " > ../console 2> ../errors & run=$!; tries=0; "
      "until [ \"$(tail -c 5 ../console | od -An -tx1 | tr -d \" \\n\")\" = 730d0a0d0a ]; do "
      "  tries=$((tries+1)); [ $tries -lt 2000 ] || "
      "  { echo \"the run never reached its end-of-run commit\" >&2; wait $run; exit 98; }; "
      "  sleep 0.005; done; "
      "mount -o remount,abort . || exit 97; wait $run; status=$?; cd ..; umount bbs; "
      "cat console; cat errors >&2; exit $status";
  RunResult run = RunGaldern(dir, {.shell = InMountNamespace(script)});
  fs::remove(image);
  ASSERT_LT(run.status, 97) << WhatHappened(run);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_THAT(run.console, HasSubstr("Device I/O error in module GALDERN ")) << WhatHappened(run);
  EXPECT_EQ(run.errors,
            "galdern: TXT\\Ranking.Asc (TXT/Ranking.Asc): Read-only file system (putting it on the "
            "disk)\n")
      << WhatHappened(run);
}

// A report on another file system (Inicial.Ans a link onto a tmpfs) is put on the disk too, and
// the folder it was created in there: a write-back error there fails the run as well.
TEST(SyncTest, AReportOnAnotherFileSystemIsPutOnItsDisk) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  if (!CanMount()) GTEST_SKIP() << "needs root and mount namespaces";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  fs::create_directory(dir / "other");
  fs::create_symlink("other/Inicial.Ans", dir / "Inicial.Ans");
  const std::string mount = "mount -t tmpfs galdern-test other || exit 99; ";
  TracedRun traced = RunTraced(dir, "", mount);
  ASSERT_NE(traced.run.status, 99) << WhatHappened(traced.run);
  EXPECT_EQ(traced.run.status, 0) << WhatHappened(traced.run);
  EXPECT_THAT(
      Syncs(traced, dir),
      ::testing::ElementsAre("fsync Ranking.Asc = 0", "fsync . = 0", "fsync Ranking.Ans = 0",
                             "fsync Inicial.Asc = 0", "fsync Inicial.Ans = 0", "fsync other = 0"));
  // Made afresh on the new tmpfs, after the four reports (the BBS folder's are there by now).
  traced = RunTraced(dir, "fsync:error=EIO:when=5", mount);
  EXPECT_EQ(traced.run.status, 2) << "the second file system's error counts"
                                  << WhatHappened(traced.run);
  EXPECT_THAT(traced.run.console, HasSubstr("Device I/O error in module GALDERN "))
      << WhatHappened(traced.run);
}

// With every descriptor but the standard three taken, the first report, which the run creates,
// cannot keep its directory's descriptor for the sync besides its own: the run fails there
// instead of leaving the new entry unsynced.
TEST(SyncTest, ADescriptorThatCannotBeKeptForTheSyncIsTooManyFiles) {
  SKIP_UNDER_WINE();
  if (std::system("command -v prlimit >/dev/null") != 0) GTEST_SKIP() << "needs prlimit";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  RunResult run = RunGaldern(dir, {.shell = "eval \"prlimit --nofile=4 $GALDERN\""});
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, "", "Too many files")))
      << WhatHappened(run);
}

// Closed standard descriptors are parked on /dev/null: no file the run opens, nor the copy of a
// report kept for the sync, takes their numbers, so no console byte, not even a failure line,
// lands in a report.
TEST(SyncTest, ClosedStandardDescriptorsNeverWriteIntoAReport) {
  SKIP_UNDER_WINE();
  // The reports in a folder of their own: each is opened after the run's own descriptors, where
  // a descriptor the run keeps could take a standard number.
  BbsDir twin;
  fs::create_directory(twin / "TXT");
  LayOut(twin, {"TXT\\", "", "Mi BBS"});
  ASSERT_EQ(RunGaldern(twin).status, 0);
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the second pass fails" : "a complete run");
    BbsDir dir;
    fs::create_directory(dir / "TXT");
    LayOut(dir, {"TXT\\", "", "Mi BBS"});
    if (fails) fs::create_directory(dir / "TXT/Ranking.Ans");
    RunResult run = RunGaldern(dir, {.console = Console::kClosed, .inputClosed = true});
    EXPECT_EQ(run.status, fails ? 2 : 0) << WhatHappened(run);
    for (const char* report : kReports) {
      if (fails && std::string_view(report) != "Ranking.Asc") continue;
      const std::string name = std::string("TXT/") + report;
      EXPECT_EQ(dir.Read(name), twin.Read(name)) << report;
    }
  }
}

// Config.Ra and OUT/Ranking.Asc on two tmpfs are the first file of each: the same inode number on
// two devices. They are two files, and the run completes.
TEST(SyncTest, AFilesIdentityIsItsDeviceAndItsInode) {
  SKIP_UNDER_WINE();
  if (!CanMount()) GTEST_SKIP() << "needs root and mount namespaces";
  BbsDir dir;
  fs::create_directories(dir / "bbs");
  kit::WriteFile(dir / "users.bbs", kit::EncodeUserFile(kit::GoldenUsers()));
  kit::WriteFile(dir / "Config.Ra", kit::EncodeConfig({"OUT\\", "..\\", "Mi BBS"}));
  const std::string script =
      "mount -t tmpfs galdern-a bbs && cp Config.Ra bbs/Config.Ra && mkdir bbs/OUT && "
      "mount -t tmpfs galdern-b bbs/OUT && : > bbs/OUT/Ranking.Asc || exit 99; "
      "a=$(stat -c %i bbs/Config.Ra); b=$(stat -c %i bbs/OUT/Ranking.Asc); "
      "[ \"$a\" = \"$b\" ] || exit 98; cd bbs && eval \"$GALDERN\"";
  RunResult run = RunGaldern(dir, {.shell = InMountNamespace(script)});
  if (run.status == 98) GTEST_SKIP() << "these tmpfs number their inodes apart";
  ASSERT_NE(run.status, 99) << WhatHappened(run);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("OUT\\"))) << WhatHappened(run);
}

}  // namespace
}  // namespace galdern::e2e
