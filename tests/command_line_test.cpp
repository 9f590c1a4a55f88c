// The command line: the usage and the version touch nothing; any other command line is ignored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "base/version.h"
#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

TEST(CommandLineTest, HelpAndVersionTouchNothing) {
  for (const char* argument : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(argument);
    BbsDir empty;
    RunResult run = RunGaldern(empty, {.shell = std::string("eval \"$GALDERN ") + argument + "\""});
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_THAT(run.console, ::testing::StartsWith(argument == std::string("--version")
                                                       ? "galdern " GALDERN_VERSION "\r\n"
                                                       : "Usage: galdern\r\n"))
        << WhatHappened(run);
    EXPECT_EQ(std::distance(fs::directory_iterator(empty.path()), {}), 0) << "a file was made";
    BbsDir bbs;
    LayOut(bbs, {"", "", "X"});
    bbs.Write("Ranking.Asc", "yesterday");
    EXPECT_EQ(RunGaldern(bbs, {.shell = std::string("eval \"$GALDERN ") + argument + "\""}).status,
              0);
    EXPECT_EQ(bbs.Read("Ranking.Asc"), "yesterday");
    EXPECT_FALSE(bbs.Has("Inicial.Asc"));
  }
}

// What --help says of each exit status is what a run ends with.
TEST(CommandLineTest, TheUsageTellsTheExitStatusesAsRunsEnd) {
  BbsDir empty;
  RunResult help = RunGaldern(empty, {.shell = "eval \"$GALDERN --help\""});
  std::smatch said;
  const std::string usage = help.console;
  ASSERT_TRUE(std::regex_search(usage, said,
                                std::regex("Exit status: ([0-9]) all four files written; ([0-9]) "
                                           "users.bbs is missing or unreadable; ([0-9]) a\r\n"
                                           "failure report")))
      << usage;
  BbsDir complete, missing, failing;
  LayOut(complete, {"", "", "X"});
  missing.Write("Config.Ra", kit::EncodeConfig({"", "NOWHERE\\", "X"}));
  LayOut(failing, {"NOWHERE\\", "", "X"});
  EXPECT_EQ(std::to_string(RunGaldern(complete).status), said[1].str());
  EXPECT_EQ(std::to_string(RunGaldern(missing).status), said[2].str());
  EXPECT_EQ(std::to_string(RunGaldern(failing).status), said[3].str());
}

// Any other command line is ignored, and named, so that a sysop who typed an option learns that
// the night ran as ever.
TEST(CommandLineTest, AnyOtherCommandLineIsIgnoredAndNamed) {
  for (const char* arguments :
       {"-H", "-h x", "--help --version", "/hx", "x", "--dr", "-d-ry-run"}) {
    BbsDir dir;
    LayOut(dir, {"", "", "X"});
    RunResult run = RunGaldern(dir, {.shell = std::string("eval \"$GALDERN ") + arguments + "\""});
    EXPECT_EQ(run.status, 0) << arguments << WhatHappened(run);
    EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << arguments << WhatHappened(run);
    EXPECT_EQ(run.errors, std::string("galdern: the command line is ignored: ") + arguments + "\n")
        << WhatHappened(run);
    EXPECT_TRUE(dir.Has("Inicial.Ans")) << arguments;
  }
}

}  // namespace
}  // namespace galdern::e2e
