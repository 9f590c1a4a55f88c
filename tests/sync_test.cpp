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
                                           (inject.empty() ? "" : " -e inject=fsync:" + inject),
                                       trace);
  RunResult run = RunGaldern(
      dir, {.shell = before.empty()
                         ? script
                         : "exec unshare -m --propagation private /bin/sh -c '" + script + "'"});
  TracedRun traced{run, {}};
  std::istringstream lines(kit::ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("+++") && !line.starts_with("---")) traced.syncs.push_back(line);
  }
  fs::remove(trace);
  return traced;
}

// "fsync(4</tmp/x/Ranking.Asc>) = 0" as "fsync Ranking.Asc = 0": the call, the last part of its
// path ("." for the BBS directory itself) and its result.
std::vector<std::string> Calls(const TracedRun& traced, const BbsDir& dir) {
  std::vector<std::string> calls;
  for (const std::string& line : traced.syncs) {
    std::size_t open = line.find('<'), close = line.find(">)");
    if (open == std::string::npos || close == std::string::npos) {
      calls.push_back(line);
      continue;
    }
    fs::path path = line.substr(open + 1, close - open - 1);
    std::string name = path == dir.path() ? "." : path.filename().string();
    calls.push_back(line.substr(0, line.find('(')) + " " + name + line.substr(close + 2));
  }
  return calls;
}

TEST(SyncTest, EachReportAndTheFolderOfANewOneArePutOnTheDisk) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  TracedRun first = RunTraced(dir);
  EXPECT_EQ(first.run.status, 0);
  EXPECT_THAT(
      Calls(first, dir),
      ::testing::ElementsAre("fsync Ranking.Asc = 0", "fsync . = 0", "fsync Ranking.Ans = 0",
                             "fsync Inicial.Asc = 0", "fsync Inicial.Ans = 0"))
      << "no file system's sync: it would wait for other programs' data";
  TracedRun again = RunTraced(dir);
  EXPECT_EQ(again.run.status, 0);
  EXPECT_THAT(Calls(again, dir),
              ::testing::ElementsAre("fsync Ranking.Asc = 0", "fsync Ranking.Ans = 0",
                                     "fsync Inicial.Asc = 0", "fsync Inicial.Ans = 0"))
      << "reports already there: their folder's entries are on the disk";
}

TEST(SyncTest, AWriteBackErrorIsADeviceError) {
  SKIP_UNDER_WINE();
  if (!HasStrace()) GTEST_SKIP() << "needs strace";
  struct Case {
    const char* when;
    const char* diagnostic;
  };
  const Case cases[] = {
      {"1", "galdern: Ranking.Asc: Input/output error (putting it on the disk)\n"},
      {"2", "galdern: Ranking.Asc: Input/output error (putting its directory entry on the disk)\n"},
      {"5", "galdern: Inicial.Ans: Input/output error (putting it on the disk)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    TracedRun traced = RunTraced(dir, std::string("error=EIO:when=") + c.when);
    EXPECT_EQ(traced.run.status, 2);
    EXPECT_EQ(MaskLocations(traced.run.console),
              AsShown(CompleteConsole("") + ReportLine("Device I/O error")));
    EXPECT_EQ(traced.run.errors, c.diagnostic);
  }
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
  ASSERT_NE(traced.run.status, 99);
  EXPECT_EQ(traced.run.status, 0);
  EXPECT_THAT(
      Calls(traced, dir),
      ::testing::ElementsAre("fsync Ranking.Asc = 0", "fsync . = 0", "fsync Ranking.Ans = 0",
                             "fsync Inicial.Asc = 0", "fsync Inicial.Ans = 0", "fsync other = 0"));
  // Made afresh on the new tmpfs, after the four reports (the BBS folder's are there by now).
  traced = RunTraced(dir, "error=EIO:when=5", mount);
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
