// A complete run as a sysop starts it: its console, exit status and report files; and the runs
// that end before any report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using kit::EncodeUserFile;
using kit::ReadFile;

// The golden file with its date replaced by the one the run used (taken before or after it).
::testing::AssertionResult MatchesGolden(const std::string& written, const std::string& report,
                                         const std::string& before, const std::string& after) {
  std::string golden = ReadFile(fs::path(GALDERN_GOLDEN_DIR) / report);
  for (const std::string& stamp : {before, after}) {
    std::string expected = std::regex_replace(golden, std::regex("07/03/2001"), stamp);
    if (written == expected) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << report << " differs from its golden file";
}

TEST(CompleteRunTest, NineConsoleLinesAndTheFourReportFiles) {
  BbsDir dir;
  fs::create_directory(dir / "txt");
  LayOut(dir, {"TXT\\", "", "Mi BBS"});
  std::string before = TodayStamp();
  RunResult run = RunGaldern(dir);
  std::string after = TodayStamp();
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("TXT\\"))) << WhatHappened(run);
  for (const char* report : kReports) {
    std::string path = std::string("txt/") + report;
    ASSERT_TRUE(dir.Has(path)) << path;
    EXPECT_TRUE(MatchesGolden(dir.Read(path), report, before, after));
  }
}

TEST(CompleteRunTest, ASecondRunReplacesEveryReportAndCutsALongerOne) {
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  dir.Write("Inicial.Ans", std::string(50000, 'x'));
  ASSERT_EQ(RunGaldern(dir).status, 0);
  std::string first = dir.Read("Ranking.Asc");
  dir.Write("users.bbs", EncodeUserFile({{"Sysop"}, {"Solo", 1, 1, 1, 1, 1, 1}}));
  ASSERT_EQ(RunGaldern(dir).status, 0);
  EXPECT_NE(dir.Read("Ranking.Asc"), first);
  EXPECT_THAT(dir.Read("Ranking.Asc"), ::testing::HasSubstr(" Solo "));
  EXPECT_EQ(fs::file_size(dir / "Inicial.Ans"), 1659u + 36u);  // 1659 bytes and 18 line ends
  EXPECT_EQ(dir.Read("Inicial.Ans").find('x'), std::string::npos);
}

// A sysop may send a report nowhere, or to another program, instead of to a file.
// (A FIFO that another program reads is a report too: see the outside faults.)
// Several reports, even all four, may go to the one device: a device holds no data of its own
// that a second report could overwrite.
TEST(CompleteRunTest, ReportsMayBeTheNullDevice) {
  SKIP_UNDER_WINE();
  for (std::vector<const char*> nowhere :
       {std::vector<const char*>{"Ranking.Ans"},
        std::vector<const char*>{"Ranking.Asc", "Inicial.Ans"},
        std::vector<const char*>(std::begin(kReports), std::end(kReports))}) {
    SCOPED_TRACE(nowhere.size());
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    for (const char* report : nowhere) fs::create_symlink("/dev/null", dir / report);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
    EXPECT_EQ(run.errors, "") << WhatHappened(run);
    for (const char* report : nowhere) EXPECT_TRUE(fs::is_symlink(dir / report));
  }
}

TEST(CompleteRunTest, TheNamesInConfigRaFindTheirFilesInAnyLetterCase) {
  struct Case {
    std::string outputDir, userDir, usersFile;
    std::vector<std::string> directories;
    std::string reportDir;
  };
  const Case cases[] = {
      {"", "", "users.bbs", {}, ""},
      {"TXT\\", "MSG\\", "msg/USERS.BBS", {"txt", "msg"}, "txt/"},
      {"Out/", "data\\Msg\\", "Data/MSG/Users.Bbs", {"OUT", "Data/MSG"}, "OUT/"},
      {"ZONA\\", "AZ\\", "az/users.bbs", {"zona", "az"}, "zona/"},       // both ends of A to Z
      {"MIS TEXTOS\\", "", "users.bbs", {"mis textos"}, "mis textos/"},  // a space is a letter
      {"CONSOLA\\", "", "users.bbs", {"consola"}, "consola/"},           // a disk name, not "CONS:"
  };
  for (const Case& c : cases) {
    BbsDir dir;
    for (const std::string& made : c.directories) fs::create_directories(dir / made);
    LayOut(dir, {c.outputDir, c.userDir, "X"}, kit::GoldenUsers(), c.usersFile);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, 0) << c.outputDir << WhatHappened(run);
    EXPECT_EQ(run.console, AsShown(CompleteConsole(c.outputDir))) << WhatHappened(run);
    for (const char* report : kReports) EXPECT_TRUE(dir.Has(c.reportDir + report)) << report;
  }
}

// A report that is a symbolic link to a file not yet there: the run creates that file.
TEST(CompleteRunTest, AReportLinkedToAFileNotYetThereCreatesIt) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  fs::create_directory(dir / "made");
  fs::create_symlink("made/Ranking.Ans", dir / "Ranking.Ans");
  RunResult run = RunWithin(dir, 20);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
  EXPECT_TRUE(fs::is_symlink(dir / "Ranking.Ans"));
  EXPECT_GT(fs::file_size(dir / "made/Ranking.Ans"), 8000u);
}

TEST(CompleteRunTest, UpperCaseConfigAndUserFilesOfADosDisk) {
  BbsDir dir;
  dir.Write("CONFIG.RA", kit::EncodeConfig({"", "", "DOS"}));
  dir.Write("USERS.BBS", EncodeUserFile(kit::GoldenUsers()));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
  EXPECT_FALSE(dir.Has("Config.Ra")) << "the existing file is used, not a new one";
  EXPECT_THAT(dir.Read("Inicial.Asc"), ::testing::HasSubstr("Ranking de DOS "));
}

TEST(MissingUserFileTest, OneErrorLineWithItsBellAndNoReport) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\RA\\", "c:\\ra\\users.bbs"},
      {"MSG\\OLD", "msg\\oldusers.bbs"},
      {"ZONA\\AZ@[`{", "zona\\az@[`{users.bbs"},  // only A to Z change
      {"", "users.bbs"},
  };
  for (const auto& [userDir, path] : cases) {
    BbsDir dir;
    dir.Write("Config.Ra", kit::EncodeConfig({"", userDir, "X"}));
    dir.Write("Ranking.Asc", "an old report");
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, 1) << WhatHappened(run);
    EXPECT_EQ(run.console, AsShown(std::string(kOpening) + " ** error: El archivo \"" + path +
                                   "\" no existe.\x07\r\n"))
        << WhatHappened(run);
    EXPECT_EQ(dir.Read("Ranking.Asc"), "an old report");
    EXPECT_FALSE(dir.Has("Ranking.Ans") || dir.Has("Inicial.Asc") || dir.Has("Inicial.Ans"));
  }
}

TEST(OverflowTest, A32768RecordUserFileEndsTheRunBeforeAnyReport) {
  BbsDir dir;
  LayOut(dir, {"", "", "X"});
  fs::resize_file(dir / "users.bbs", 32768ull * 1016);
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(std::string(kOpening) + ReportLine("Overflow")))
      << WhatHappened(run);
  for (const char* report : kReports) EXPECT_FALSE(dir.Has(report)) << report;
}

}  // namespace
}  // namespace galdern::e2e
