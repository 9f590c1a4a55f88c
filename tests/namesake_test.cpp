// Names that several files or directories match without regard to letter case: the one used,
// and the warning that names it and the ones passed over.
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

// Names that differ only in letter case are one file to the BBS; on a disk that tells them apart
// the run uses one of them, as before, and says which on the standard error.
TEST(NamesakeTest, SeveralFilesMatchingAnInputNameAreNamedOnTheStandardError) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  dir.Write("CONFIG.RA", kit::EncodeConfig({"", "", "Otra"}));
  dir.Write("USERS.BBS", "");
  dir.Write("Users.Bbs", "");
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
  EXPECT_EQ(run.errors,
            "galdern: Config.Ra: several files match without regard to case; using Config.Ra, "
            "passing over CONFIG.RA\n"
            "galdern: users.bbs: several files match without regard to case; using users.bbs, "
            "passing over USERS.BBS, Users.Bbs\n")
      << WhatHappened(run);
  EXPECT_THAT(dir.Read("Inicial.Asc"), ::testing::HasSubstr("Ranking de Mi BBS "));
}

TEST(NamesakeTest, WithoutAnExactMatchTheFirstInByteOrderIsUsed) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  fs::create_directory(dir / "msg");
  dir.Write("CONFIG.RA", kit::EncodeConfig({"", "MSG\\", "Primera"}));
  dir.Write("config.ra", kit::EncodeConfig({"", "MSG\\", "Segunda"}));
  dir.Write("msg/USERS.BBS", EncodeUserFile(kit::GoldenUsers()));
  dir.Write("msg/Users.bbs", "");
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors,
            "galdern: Config.Ra: several files match without regard to case; using CONFIG.RA, "
            "passing over config.ra\n"
            "galdern: msg\\users.bbs: several files match without regard to case; using "
            "msg/USERS.BBS, passing over msg/Users.bbs\n")
      << WhatHappened(run);
  EXPECT_THAT(dir.Read("Inicial.Asc"), ::testing::HasSubstr("Ranking de Primera "));
}

// Directories on the way to the user file or to the reports that differ only in letter case are
// named too: the run ranks the users of the one it uses, which may not be the sysop's.
TEST(NamesakeTest, DirectoriesOnTheWayThatMatchSeveralEntriesAreNamed) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  for (const char* made : {"MSG", "msg", "TXT", "txt", "TXT/Ansi", "TXT/ANSI"}) {
    fs::create_directory(dir / made);
  }
  dir.Write("Config.Ra", kit::EncodeConfig({"TXT\\ANSI\\", "MSG\\", "Mi BBS"}));
  dir.Write("MSG/USERS.BBS", EncodeUserFile(kit::GoldenUsers()));
  dir.Write("msg/users.bbs", EncodeUserFile({{"Sysop"}, {"Solo", 1, 1, 1, 1, 1, 1}}));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("TXT\\ANSI\\"))) << WhatHappened(run);
  EXPECT_EQ(run.errors,
            "galdern: msg\\users.bbs: several directories match without regard to case; using "
            "msg, passing over MSG\n"
            "galdern: TXT\\ANSI\\: several directories match without regard to case; using TXT, "
            "passing over txt\n"
            "galdern: TXT\\ANSI\\: several directories match without regard to case; using "
            "TXT/ANSI, passing over TXT/Ansi\n")
      << WhatHappened(run);
  EXPECT_TRUE(dir.Has("TXT/ANSI/Ranking.Asc")) << "the exact spelling is used, as before";
}

// On a BBS with drive paths the namesakes are looked for under the name the host opens, not
// under the DOS name Config.Ra stores: a stray empty users.bbs beside the real USERS.BBS gives
// blank rankings, which the sysop must be told of.
TEST(NamesakeTest, ANamesakeBeneathTheSystemDirectoryIsNamed) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  fs::create_directory(dir / "MSGBASE");
  dir.Write("Config.Ra", kit::EncodeConfig({"E:\\BBS\\", "E:\\BBS\\MSGBASE\\", "X", "E:\\BBS\\"}));
  dir.Write("MSGBASE/USERS.BBS", EncodeUserFile(kit::GoldenUsers()));
  dir.Write("MSGBASE/users.bbs", "");
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors,
            "galdern: e:\\bbs\\msgbase\\users.bbs: several files match without regard to case; "
            "using MSGBASE/users.bbs, passing over MSGBASE/USERS.BBS\n"
            "galdern: e:\\bbs\\msgbase\\users.bbs (MSGBASE/users.bbs): no user beyond the first "
            "record: every table is empty\n")
      << WhatHappened(run);
}

// The reports' directory of a BBS with drive paths too: a stray txt/ beside the TXT/ that the
// BBS shows its callers from is named, under the name the host opens.
TEST(NamesakeTest, ANamesakeOfTheReportsDirectoryBeneathTheSystemDirectoryIsNamed) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  for (const char* made : {"TXT", "txt"}) fs::create_directory(dir / made);
  dir.Write("Config.Ra", kit::EncodeConfig({"E:\\BBS\\TXT\\", "E:\\BBS\\", "X", "E:\\BBS\\"}));
  dir.Write("users.bbs", EncodeUserFile(kit::GoldenUsers()));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors,
            "galdern: E:\\BBS\\TXT\\: several directories match without regard to "
            "case; using TXT, passing over txt\n")
      << WhatHappened(run);
  EXPECT_TRUE(dir.Has("TXT/Ranking.Asc"));
}

}  // namespace
}  // namespace galdern::e2e
