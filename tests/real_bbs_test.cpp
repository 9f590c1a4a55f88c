// The CONFIG.RA and USERS.BBS of a real BBS, read where they are (the tests skip without them).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

// The real files, unchanged, where their DOS names put them beneath the system directory.
TEST(RealBbsTest, ItsOwnConfigRunsInItsSystemDirectory) {
  fs::path real = GALDERN_REAL_BBS_DIR;
  // Only CONFIG.RA decides the skip; USERS.BBS is taken to lie beside it, since a link to a
  // missing file would end the run with a failure.
  if (!fs::exists(real / "CONFIG.RA")) GTEST_SKIP() << "no real BBS data at " << real;
  BbsDir dir;
  fs::create_directory(dir / "ANSI");
  fs::create_directory(dir / "MSG");
  // Links let the run read the real data in place, while its reports land in the temporary
  // directory.
  fs::create_symlink(real / "CONFIG.RA", dir / "CONFIG.RA");
  fs::create_symlink(real / "USERS.BBS", dir / "MSG/USERS.BBS");
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("E:\\BBS\\ANSI\\"))) << WhatHappened(run);
  for (const char* report : kReports) {
    std::string written = dir.Read(std::string("ANSI/") + report);
    for (const char* user : {"Joe Sysop", "Sysop ", "Covy", "Blow", "New", "Blah"}) {
      EXPECT_THAT(written, ::testing::HasSubstr(user)) << report;
    }
    // The first user record is never ranked, so its name may appear in no report.
    EXPECT_THAT(written, ::testing::Not(::testing::HasSubstr("Jeff Reeder"))) << "record 1";
    // The search covers the string's whole length, so a NUL amid the text is found too.
    EXPECT_EQ(written.find('\0'), std::string::npos) << report;
  }
  EXPECT_THAT(dir.Read("ANSI/Inicial.Asc"),
              ::testing::HasSubstr("Ranking de The Home of ProBoard "));
}

// Here Config.Ra is made by the test, so only USERS.BBS has to be present.
TEST(RealBbsTest, ItsUserFileIsScannedAndRanked) {
  fs::path real = GALDERN_REAL_BBS_DIR;
  if (!fs::exists(real / "USERS.BBS")) GTEST_SKIP() << "no real BBS data at " << real;
  BbsDir dir;
  fs::create_directory(dir / "msg");
  fs::create_symlink(real / "USERS.BBS", dir / "msg/USERS.BBS");
  dir.Write("Config.Ra", kit::EncodeConfig({"", "MSG\\", "Real"}));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
  std::string plain = dir.Read("Ranking.Asc");
  // A number wider than its column would lengthen its line, and the total would no longer be 8382
  // bytes.
  EXPECT_EQ(plain.size(), 8166u + 216u) << "no counter of the real file overflows its field";
}

}  // namespace
}  // namespace galdern::e2e
