// A Config.Ra that is there but holds no settings (a link onto a share that is not mounted, a
// loop of links, a socket) is a failure of that file, never a BBS without one: the run that read
// empty settings would write the reports into the BBS directory, and the callers would go on
// being shown the old ones.
#include <gtest/gtest.h>

#include <functional>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

TEST(ConfigKindTest, AConfigRaThatLeadsToNoFileFailsWithNothingWritten) {
  SKIP_UNDER_WINE();
  struct Case {
    const char* what;
    std::function<void(const BbsDir&)> make;  // the Config.Ra
    std::string message;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"a link to a file that is not there",
       [](const BbsDir& d) { fs::create_symlink("share/Config.Ra", d / "Config.Ra"); },
       "Path/File access error",
       "galdern: Config.Ra: No such file or directory (a link that leads to no file)"},
      {"a link into a folder that is not there",
       [](const BbsDir& d) { fs::create_symlink("gone/Config.Ra", d / "Config.Ra"); },
       "Path not found", "galdern: Config.Ra: No such file or directory"},
      {"a link to itself",
       [](const BbsDir& d) { fs::create_symlink("Config.Ra", d / "Config.Ra"); },
       "Path/File access error", "galdern: Config.Ra: Too many levels of symbolic links"},
      {"a socket", [](const BbsDir& d) { MakeSocket(d / "Config.Ra"); }, "Path/File access error",
       "galdern: Config.Ra: Permission denied (not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BbsDir dir;
    fs::create_directories(dir / "share");
    fs::create_directories(dir / "TXT");
    // A good configuration in another case beside it: the name that is there is the one used.
    dir.Write("CONFIG.RA", kit::EncodeConfig({"TXT\\", "", "Mi BBS"}));
    dir.Write("users.bbs", kit::EncodeUserFile(kit::GoldenUsers()));
    c.make(dir);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(std::string(kOpening) + ReportLine(c.message)))
        << WhatHappened(run);
    EXPECT_EQ(run.errors, c.diagnostic + "\n") << WhatHappened(run);
    for (const char* report : kReports) {
      EXPECT_FALSE(dir.Has(report)) << report;
      EXPECT_FALSE(dir.Has(std::string("TXT/") + report)) << report;
    }
  }
}

// The system's refusals with no row of their own are each file's "any other refusal": no memory
// in the system is no "Insufficient memory", a text the failure report does not have.
TEST(ConfigKindTest, NoMemoryInTheSystemIsTheOtherRefusalOfEachFile) {
  SKIP_UNDER_WINE();
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  struct Case {
    const char* where;
    std::string trace;  // strace options
    int before;         // complete reports before the failure; -1: none begun
    std::string message;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"opening Config.Ra", "-P Config.Ra -e trace=openat -e inject=openat:error=ENOMEM", -1,
       "Path/File access error", "galdern: Config.Ra: Cannot allocate memory"},
      {"looking for the user file", "-P users.bbs -e trace=openat -e inject=openat:error=ENOMEM",
       -1, "Path/File access error", "galdern: users.bbs: Cannot allocate memory"},
      {"reading the user file", "-P users.bbs -e trace=pread64 -e inject=pread64:error=ENOMEM", -1,
       "Unprintable error", "galdern: users.bbs: Cannot allocate memory"},
      {"opening a report", "-P Ranking.Ans -e trace=openat -e inject=openat:error=ENOMEM", 1,
       "Too many files", "galdern: Ranking.Ans: Cannot allocate memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    RunResult run = RunGaldern(dir, {.shell = Traced(c.trace)});
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    std::string console = c.before < 0 ? std::string(kOpening) + ReportLine(c.message)
                                       : FailedAt(c.before, "", c.message);
    EXPECT_EQ(MaskLocations(run.console), AsShown(console)) << WhatHappened(run);
    EXPECT_EQ(run.errors, c.diagnostic + "\n") << WhatHappened(run);
  }
}

}  // namespace
}  // namespace galdern::e2e
