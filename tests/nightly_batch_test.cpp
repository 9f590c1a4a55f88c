// The nightly batch file of the Windows zips, galdern-nightly.cmd, as the Task Scheduler starts
// it, under Wine: in a folder whose name holds what cmd takes apart ("&", parentheses, spaces),
// it never claims a night that did not run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;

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
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.console, HasSubstr("the four display files are written"));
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
  EXPECT_EQ(run.status, 4);
  EXPECT_THAT(run.console, HasSubstr("cannot be written"));
  EXPECT_THAT(run.console, HasSubstr(kFolder));
  EXPECT_THAT(run.console, ::testing::Not(HasSubstr("the four display files are written")));
  for (const char* report : kReports) EXPECT_FALSE(fs::exists(bbs() / report)) << report;
}

TEST_F(NightlyBatchTest, AMissingProgramIsNamedWithItsFolder) {
  fs::remove(bbs() / "galdern.exe");
  RunResult run = RunBatch();
  EXPECT_EQ(run.status, 9009 % 256);  // a POSIX status keeps the low byte
  EXPECT_THAT(Log(), HasSubstr("galdern.exe is missing: put it beside this batch file in \"Z:"));
  EXPECT_THAT(Log(), HasSubstr(std::string(kFolder) + "\\\"\r\n"));
}

}  // namespace
}  // namespace galdern::e2e
