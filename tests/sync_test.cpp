// The end of a run puts every report on its disk, through the descriptors it kept, once per file
// system, and a write-back error there fails the run. strace shows the real syncfs calls and
// injects the faults; a tmpfs in a mount namespace of its own is a second file system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;

bool HasStrace() { return std::system("command -v strace >/dev/null") == 0; }
bool CanMount() { return RunningAsRoot() && std::system("unshare -m true 2>/dev/null") == 0; }

// The syncfs calls of a run, as strace saw them ("syncfs(4) = 0"), and the run.
struct TracedRun {
  RunResult run;
  std::vector<std::string> syncs;
};

TracedRun RunTraced(const BbsDir& dir, const std::string& inject = "",
                    const std::string& before = "") {
  std::string trace = (dir.path().parent_path() / (dir.path().filename().string() + ".trace"));
  std::string script =
      before +
      Traced("-e trace=syncfs" + (inject.empty() ? "" : " -e inject=syncfs:" + inject), trace);
  RunResult run = RunGaldern(
      dir, {.shell = before.empty()
                         ? script
                         : "exec unshare -m --propagation private /bin/sh -c '" + script + "'"});
  TracedRun traced{run, {}};
  std::istringstream lines(kit::ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("syncfs(")) traced.syncs.push_back(line);
  }
  fs::remove(trace);
  return traced;
}

TEST(SyncTest, OneSyncfsAtTheEndOfACompleteRun) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  TracedRun traced = RunTraced(dir);
  EXPECT_EQ(traced.run.status, 0);
  ASSERT_EQ(traced.syncs.size(), 1u) << "the four reports share one file system";
  EXPECT_THAT(traced.syncs[0], ::testing::EndsWith("= 0"));
}

TEST(SyncTest, AWriteBackErrorIsADeviceError) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  TracedRun traced = RunTraced(dir, "error=EIO");
  EXPECT_EQ(traced.run.status, 2);
  EXPECT_EQ(traced.syncs.size(), 1u);
  EXPECT_EQ(MaskLocations(traced.run.console),
            AsShown(CompleteConsole("") + ReportLine("Device I/O error")));
  EXPECT_EQ(traced.run.errors,
            "galdern: Ranking.Asc: Input/output error (syncing its file system)\n");
}

// A report on another file system (Inicial.Ans a link onto a tmpfs) is synced too: a write-back
// error of that second file system fails the run as well.
TEST(SyncTest, EachFileSystemThatHoldsAReportIsSyncedOnce) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  if (!CanMount()) GTEST_SKIP() << "needs root and mount namespaces";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  fs::create_directory(dir / "other");
  fs::create_symlink("other/Inicial.Ans", dir / "Inicial.Ans");
  const std::string mount = "mount -t tmpfs galdern-test other || exit 99; ";
  TracedRun traced = RunTraced(dir, "", mount);
  ASSERT_NE(traced.run.status, 99);
  EXPECT_EQ(traced.run.status, 0);
  EXPECT_EQ(traced.syncs.size(), 2u);
  traced = RunTraced(dir, "error=EIO:when=2", mount);
  EXPECT_EQ(traced.run.status, 2) << "the second file system's error counts";
  EXPECT_THAT(traced.run.console, HasSubstr("Device I/O error in module GALDERN "));
}

// With every descriptor but the standard three taken, the copy kept for the sync cannot be made:
// the run fails at the report's close instead of leaving it unsynced.
TEST(SyncTest, ADescriptorThatCannotBeKeptForTheSyncIsTooManyFiles) {
  SKIP_UNDER_WINE();
  if (std::system("command -v prlimit >/dev/null") != 0) GTEST_SKIP() << "needs prlimit";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  RunResult run = RunGaldern(dir, {.shell = "eval \"prlimit --nofile=4 $GALDERN\""});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, "", "Too many files")));
}

// Closed standard descriptors are parked on /dev/null: no file the run opens, nor the copy of a
// report kept for the sync, takes their numbers, so no console byte, not even a failure line,
// lands in a report.
TEST(SyncTest, ClosedStandardDescriptorsNeverWriteIntoAReport) {
  SKIP_UNDER_WINE();
  BbsDir twin;
  LayOut(twin, {"", "", "Mi BBS"});
  ASSERT_EQ(RunGaldern(twin).status, 0);
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the second pass fails" : "a complete run");
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    if (fails) fs::create_directory(dir / "Ranking.Ans");
    RunResult run = RunGaldern(dir, {.console = Console::kClosed, .inputClosed = true});
    EXPECT_EQ(run.status, fails ? 2 : 0);
    EXPECT_EQ(dir.Read("Ranking.Asc"), twin.Read("Ranking.Asc"));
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
  RunResult run = RunGaldern(
      dir, {.shell = "exec unshare -m --propagation private /bin/sh -c '" + script + "'"});
  if (run.status == 98) GTEST_SKIP() << "these tmpfs number their inodes apart";
  ASSERT_NE(run.status, 99);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console, AsShown(CompleteConsole("OUT\\")));
}

}  // namespace
}  // namespace galdern::e2e
