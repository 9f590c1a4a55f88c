// A dry run: the whole night, with every rule of a real one, and every report written nowhere.
// It says where each report would go, and leaves the disk as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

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
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, AsShown(CompleteConsole("C:\\RA\\TXT\\")));
    std::string planned;
    for (const char* report : kReports) {
      std::string name = std::string("TXT\\") + report;
      planned += Planned(name, UnderWine() ? name : std::string("TXT/") + report, yesterday);
    }
    EXPECT_EQ(run.errors, planned);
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
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(real.status, c.status);
    EXPECT_EQ(MaskLocations(run.console), AsShown(c.console));
    EXPECT_EQ(MaskLocations(run.console), MaskLocations(real.console));
    EXPECT_TRUE(Contents(dir) == before);
  }
}

// Nothing is locked for writing: a report that another program holds, which a real night waits
// for, does not hold a dry run.
TEST(DryRunTest, AReportAnotherProgramHoldsDoesNotHoldIt) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  dir.Write("Ranking.Asc", "yesterday");
  kit::LockHolder holder(dir / "Ranking.Asc", 0, 0, std::chrono::milliseconds(30000));
  ASSERT_TRUE(holder.held());
  auto start = std::chrono::steady_clock::now();
  RunResult run = DryRun(dir);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_LT(SecondsSince(start), 5.0) << "the dry run waited for the lock";
  EXPECT_EQ(dir.Read("Ranking.Asc"), "yesterday");
}

// The words beside it are named as ignored; the run is still a dry one.
TEST(DryRunTest, OtherWordsBesideItAreNamed) {
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  RunResult run = DryRun(dir, " -v");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.errors, ::testing::StartsWith("galdern: the command line is ignored: -v\n"));
  EXPECT_THAT(run.errors, HasSubstr(Planned("Ranking.Asc", "Ranking.Asc", false)));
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
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_THAT(run.errors,
                ::testing::StartsWith("galdern: " + word +
                                      " is taken for --dry-run: no report is written\n"));
    EXPECT_THAT(run.errors, HasSubstr(Planned("Ranking.Asc", "Ranking.Asc", true)));
    EXPECT_TRUE(Contents(dir) == before) << "a near miss wrote the reports";
  }
}

}  // namespace
}  // namespace galdern::e2e
