// A run started where there is no Config.Ra: the current directory serves, it says so, and it
// makes no Config.Ra.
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

// The line a run without Config.Ra writes first on the standard error.
std::string NoConfigNotice(const BbsDir& dir) {
  return "galdern: Config.Ra: none in " + fs::canonical(dir.path()).string() +
         " (the directory galdern runs in); its settings are read as empty\n";
}

TEST(NoConfigTest, TheCurrentDirectoryServesAndNoConfigRaIsMade) {
  BbsDir dir;
  dir.Write("users.bbs", EncodeUserFile(kit::GoldenUsers()));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
  if (!UnderWine()) {
    EXPECT_EQ(run.errors, NoConfigNotice(dir)) << WhatHappened(run);
  }
  EXPECT_FALSE(dir.Has("Config.Ra"));
  EXPECT_THAT(dir.Read("Inicial.Asc"), ::testing::HasSubstr("Ranking de  \xB2\xB2"));
}

// A run started where there is no BBS makes no Config.Ra, however it ends, and says on the
// standard error which directory it looked in.
TEST(NoConfigTest, NoConfigRaAppearsWhateverTheRunsOutcome) {
  struct Case {
    const char* situation;
    std::function<void(const BbsDir&)> prepare;
    int status;
  };
  auto users = [](const BbsDir& d) {
    d.Write("users.bbs", kit::EncodeUserFile(kit::GoldenUsers()));
  };
  const Case cases[] = {
      {"an empty directory: users.bbs is missing", [](const BbsDir&) {}, 1},
      {"the first report cannot be opened",
       [&](const BbsDir& d) {
         users(d);
         fs::create_directory(d / "Ranking.Asc");
       },
       2},
      {"a later report cannot be opened",
       [&](const BbsDir& d) {
         users(d);
         fs::create_directory(d / "Inicial.Ans");
       },
       2},
      {"a complete run", users, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    BbsDir dir;
    c.prepare(dir);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    EXPECT_FALSE(dir.Has("Config.Ra"));
    if (!UnderWine()) {
      EXPECT_THAT(run.errors, ::testing::StartsWith(NoConfigNotice(dir))) << WhatHappened(run);
    }
  }
}

// The BBS's own Config.Ra, put in place by a restore or an editor's save while a run that found
// none waits for the user file, is never touched, however that run ends.
TEST(NoConfigTest, AConfigRaPutInPlaceWhileARunGoesIsNeverTouched) {
  SKIP_UNDER_WINE();  // flock(1) holds the user file
  const std::string own = kit::EncodeConfig({"", "", "La Cueva"});
  for (const char* put : {"mv", "cp"}) {
    for (bool reportFails : {false, true}) {
      SCOPED_TRACE(std::string(put) + (reportFails ? ", the first report fails" : ""));
      BbsDir dir;
      dir.Write("users.bbs", EncodeUserFile(kit::GoldenUsers()));
      dir.Write("own.cfg", own);
      if (reportFails) fs::create_directory(dir / "Ranking.Asc");
      std::string place = std::string(put) == "mv" ? "cp own.cfg new.cfg && mv new.cfg Config.Ra"
                                                   : "cp own.cfg Config.Ra";
      // Put in place once the run holds its first lock on the user file (it has looked for
      // Config.Ra by then) and waits for flock(1)'s.
      const std::string held = WaitForLocksOn(dir / "users.bbs", 1);
      const std::string waiting = WaitForLocksOn(dir / "users.bbs", 2);
      RunResult run = RunGaldern(
          dir, {.shell = "flock -x users.bbs sleep 1 & " + held + "; (" + waiting + "; " + place +
                         ") & eval \"$GALDERN\"; status=$?; wait; exit $status"});
      EXPECT_EQ(run.status, reportFails ? 2 : 0) << WhatHappened(run);
      EXPECT_EQ(dir.Read("Config.Ra"), own);
    }
  }
}

TEST(NoConfigTest, AnEmptyConfigRaThatIsThereIsReadAndKept) {
  BbsDir dir;
  dir.Write("Config.Ra", "");
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 1) << WhatHappened(run);
  EXPECT_THAT(run.errors, ::testing::Not(::testing::HasSubstr("none in"))) << WhatHappened(run);
  ASSERT_TRUE(dir.Has("Config.Ra"));
  EXPECT_EQ(fs::file_size(dir / "Config.Ra"), 0u);
}

TEST(NoConfigTest, TheBbssOwnConfigCopiedInAfterARunInTheWrongPlaceIsUsed) {
  SKIP_UNDER_WINE();  // names that differ only in case are one name there
  BbsDir dir;
  EXPECT_EQ(RunGaldern(dir).status, 1);  // started in the wrong directory
  dir.Write("CONFIG.RA", kit::EncodeConfig({"", "", "DOS"}));
  dir.Write("USERS.BBS", EncodeUserFile(kit::GoldenUsers()));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors, "") << WhatHappened(run);
  EXPECT_THAT(dir.Read("Inicial.Asc"), ::testing::HasSubstr("Ranking de DOS "));
}

}  // namespace
}  // namespace galdern::e2e
