// The nightly batch file of the Windows zips, galdern-nightly.cmd, as the Task Scheduler starts
// it, under Wine: in a folder whose name holds what cmd takes apart ("&", parentheses, spaces),
// it never claims a night that did not run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class NightlyBatchTest : public ::testing::Test {
 protected:
  static constexpr const char* kFolder = "BBS & Co (A)";

  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "the Windows batch file; runs under Wine";
    fs::create_directory(bbs());
    // As the zip holds it: CR LF line ends.
    std::string batch = kit::ReadFile(fs::path(GALDERN_GOLDEN_DIR).parent_path().parent_path() /
                                      "contrib/galdern-nightly.cmd");
    std::string crlf;
    for (char c : batch) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    kit::WriteFile(bbs() / "galdern-nightly.cmd", crlf);
    kit::WriteFile(bbs() / "Config.Ra", kit::EncodeConfig({"", "", "Mi BBS"}));
    kit::WriteFile(bbs() / "users.bbs", kit::EncodeUserFile(kit::GoldenUsers()));
    fs::copy_file(ProgramCommand().back(), bbs() / "galdern.exe");
  }

  fs::path bbs() const { return dir / kFolder; }

  // The batch file as the Task Scheduler starts it, with no redirection of its own.
  RunResult RunBatch() {
    return RunGaldern(
        dir, {.shell = std::string("cd '") + kFolder + "' && wine cmd /c galdern-nightly.cmd"});
  }

  std::string Log() const { return kit::ReadFile(bbs() / "galdern.log"); }

  BbsDir dir;
};

TEST_F(NightlyBatchTest, ACompleteNightIsLoggedInUtf8) {
  RunResult run = RunBatch();
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_THAT(run.console, HasSubstr("the four display files are written")) << WhatHappened(run);
  std::string log = Log();
  EXPECT_TRUE(log.starts_with("---- ")) << log;
  EXPECT_THAT(log, HasSubstr(" \u25A0 Generando... Inicial.Ans\r\n"));
  EXPECT_THAT(log, HasSubstr("\r\nthe four display files are written\r\n"));
  for (const char* report : kReports) EXPECT_TRUE(fs::exists(bbs() / report)) << report;
}

// A log that another program holds: cmd skips a command whose redirection fails and leaves the
// status as it was, so the batch must see that galdern.exe never started.
TEST_F(NightlyBatchTest, ALogThatCannotBeWrittenEndsTheNightWithAStatusOfItsOwn) {
  kit::WriteFile(bbs() / "galdern.log", "");
  RunResult run;
  {
    HeldByWindowsProgram holder(bbs(), "galdern.log");
    ASSERT_TRUE(holder.held());
    run = RunBatch();
  }
  EXPECT_EQ(run.status, 4) << WhatHappened(run);
  EXPECT_THAT(run.console, HasSubstr("cannot be written")) << WhatHappened(run);
  EXPECT_THAT(run.console, HasSubstr(kFolder)) << WhatHappened(run);
  EXPECT_THAT(run.console, ::testing::Not(HasSubstr("the four display files are written")))
      << WhatHappened(run);
  for (const char* report : kReports) EXPECT_FALSE(fs::exists(bbs() / report)) << report;
}

// The log's own lines are ASCII, so the folder is named on the console only, in the console's
// code page.
TEST_F(NightlyBatchTest, AMissingProgramIsNamedWithItsFolder) {
  fs::remove(bbs() / "galdern.exe");
  RunResult run = RunBatch();
  EXPECT_EQ(run.status, 9009 % 256) << WhatHappened(run);  // a POSIX status keeps the low byte
  EXPECT_THAT(Log(), HasSubstr("\r\ngaldern.exe is missing: put it beside this batch file\r\n"));
  EXPECT_THAT(run.console,
              HasSubstr("galdern.exe is missing: put it beside this batch file in \"Z:"))
      << WhatHappened(run);
  EXPECT_THAT(run.console, HasSubstr(std::string(kFolder) + "\\\"")) << WhatHappened(run);
}

// Each status says what it means, in the log and on the console, and the batch file ends with
// it: "written" only for a complete night; a status GALDERN never gives is named, with the
// hexadecimal form Windows gives its own; a galdern.exe that cmd cannot start is said to be so.
TEST_F(NightlyBatchTest, EachStatusSaysWhatItMeans) {
  struct Case {
    const char* situation;
    const char* outputDir;  // in Config.Ra
    bool usersThere;
    const char* standIn;  // the status a stand-in galdern.exe ends with; nullptr: GALDERN
    bool empty;           // an empty galdern.exe
    int status;
    std::string logged;   // the last line of the log
    std::string console;  // the batch's line on the console
  };
  const std::string inLog = std::string(" in \"Z:");
  const Case cases[] = {
      {"a complete night", "", true, nullptr, false, 0, "the four display files are written",
       "the four display files are written"},
      {"no user file", "", false, nullptr, false, 1,
       "users.bbs is missing or unreadable, see the galdern: line above",
       "users.bbs is missing or unreadable: see the galdern: line in galdern.log" + inLog},
      {"a failure report", "NOWHERE\\", true, nullptr, false, 2,
       "GALDERN failed, see the report line above",
       "GALDERN failed: see the report line in galdern.log" + inLog},
      {"a program Windows could not run", "", true, "C0000139", false, 0x39,
       "GALDERN ended with status -1073741511 (0xC0000139): it did not run to the end",
       "GALDERN ended with status -1073741511 (0xC0000139): it did not run to the end"},
      {"a crash", "", true, "C0000005", false, 0x05,
       "GALDERN ended with status -1073741819 (0xC0000005): it did not run to the end",
       "GALDERN ended with status -1073741819 (0xC0000005): it did not run to the end"},
      {"a status of 3", "", true, "3", false, 3,
       "GALDERN ended with status 3 (0x00000003): it did not run to the end",
       "GALDERN ended with status 3 (0x00000003): it did not run to the end"},
      {"an empty galdern.exe", "", true, nullptr, true, 9009 % 256,
       "galdern.exe could not be started (empty, damaged or unreadable); GALDERN did not run",
       "galdern.exe could not be started (empty, damaged or unreadable); GALDERN did not run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    fs::remove(bbs() / "galdern.log");
    kit::WriteFile(bbs() / "Config.Ra", kit::EncodeConfig({c.outputDir, "", "Mi BBS"}));
    fs::remove(bbs() / "users.bbs");
    if (c.usersThere) kit::WriteFile(bbs() / "users.bbs", kit::EncodeUserFile(kit::GoldenUsers()));
    fs::remove(bbs() / "galdern.exe");
    fs::path program = ProgramCommand().back();
    if (c.standIn != nullptr) program = program.parent_path() / "exit_status.exe";
    if (c.empty) {
      kit::WriteFile(bbs() / "galdern.exe", "");
    } else {
      fs::copy_file(program, bbs() / "galdern.exe");
    }
    RunResult run = RunGaldern(
        dir, {.shell = std::string("cd '") + kFolder + "' && GALDERN_TEST_STATUS=" +
                       (c.standIn ? c.standIn : "") + " wine cmd /c galdern-nightly.cmd"});
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    std::string log = Log();
    EXPECT_TRUE(log.ends_with("\r\n" + c.logged + "\r\n")) << log;
    EXPECT_THAT(run.console, HasSubstr(c.console)) << WhatHappened(run);
    if (c.status != 0) {
      EXPECT_THAT(log, Not(HasSubstr("written"))) << "a night that did not run claimed the files";
    }
    if (c.status == 2) {
      // The report line and the diagnostic reach the log (standard error with the output).
      EXPECT_THAT(log, HasSubstr("Path not found in module GALDERN"));
      EXPECT_THAT(log, HasSubstr("galdern: NOWHERE\\Ranking.Asc"));
    }
  }
}

// The batch never switches the console's code page (some Windows stop a batch file at a switch
// to UTF-8), and so never has to read it back: a chcp that answers as German Windows does
// ("Aktive Codepage: 850.") is never run.
TEST_F(NightlyBatchTest, TheConsolesCodePageIsNeverSwitched) {
  kit::WriteFile(bbs() / "chcp.cmd",
                 "@echo Aktive Codepage: 850.\r\n@echo %* >> chcp-called.txt\r\n");
  RunResult run = RunBatch();
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_FALSE(fs::exists(bbs() / "chcp-called.txt"))
      << "chcp was run: " << kit::ReadFile(bbs() / "chcp-called.txt");
  EXPECT_THAT(Log(), HasSubstr(" \u25A0 Generando... Inicial.Ans\r\n"));
}

}  // namespace
}  // namespace galdern::e2e
