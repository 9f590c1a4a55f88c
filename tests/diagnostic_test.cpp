// What a sysop reads in the night's log when a run fails: one line on the standard error that
// names the file as Config.Ra names it, the name the host used, and the system's own words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One row of the table below: a BBS laid out from config, then changed by prepare, with the status
// and the standard error that the run must end with.
struct DiagnosticCase {
  const char* failure;
  kit::ConfigFixture config;
  // Called after LayOut, so it may replace or remove the files that LayOut wrote. It must hold a
  // function, as an empty std::function throws when it is called.
  std::function<void(const BbsDir&)> prepare;
  // In this table it is 1 where the user file is not found or its drive is not mapped, and 2 for
  // the other failures.
  int status;
  // The whole standard error less its last line end, compared exactly. It may hold two lines: the
  // "A+B\" row expects the doubt about Config.Ra first and then the refused name.
  std::string line;    // on a POSIX host
  std::string prefix;  // what Windows shows too: its own words follow
  // Such a row is skipped under Wine and its prefix is not compared, which is why the FIFO's row
  // can leave it empty.
  bool posixOnly = false;
};

TEST(DiagnosticTest, EveryFailedRunNamesItsFileAndTheReason) {
  // For the rows where the settings alone make the run fail.
  const auto none = [](const BbsDir&) {};
  // The row of the long user file stretches it to 32768 * 1016 = 33292288 bytes, which the run
  // counts as 32768 records, one more than the 32767 it accepts.
  const DiagnosticCase cases[] = {
      {"a report directory that is missing",
       {"NOWHERE\\", "", "X"},
       none,
       2,
       "galdern: NOWHERE\\Ranking.Asc (NOWHERE/Ranking.Asc): No such file or directory",
       "galdern: NOWHERE\\Ranking.Asc"},
      {"a DOS report directory beneath the system directory that is missing",
       {"E:\\BBS\\ANSI\\", "", "X", "E:\\BBS\\"},
       none,
       2,
       "galdern: E:\\BBS\\ANSI\\Ranking.Asc (ANSI/Ranking.Asc): No such file or directory",
       "galdern: E:\\BBS\\ANSI\\Ranking.Asc",
       true},
      {"a drive without a system directory",
       {"D:\\TXT\\", "", "X"},
       none,
       2,
       "galdern: D:\\TXT\\Ranking.Asc: D:\\TXT\\ is not beneath a system directory: Config.Ra "
       "names none, so no drive is mapped",
       "galdern: D:\\TXT\\Ranking.Asc",
       true},
      {"a drive beside the system directory",
       {"D:\\TXT\\", "", "X", "C:\\RA\\"},
       none,
       2,
       "galdern: D:\\TXT\\Ranking.Asc: D:\\TXT\\ is not beneath the system directory C:\\RA\\, "
       "the only drive that is mapped",
       "galdern: D:\\TXT\\Ranking.Asc",
       true},
      {"a user file on a drive beside the system directory",
       {"", "D:\\MSG\\", "X", "C:\\RA\\"},
       none,
       1,
       "galdern: d:\\msg\\users.bbs: d:\\msg\\ is not beneath the system directory C:\\RA\\, "
       "the only drive that is mapped",
       "galdern: d:\\msg\\users.bbs",
       true},
      {"a byte the name rules reject",
       {"A+B\\", "", "X"},
       none,
       2,
       "galdern: Config.Ra: 1289 bytes, but its report folder \"A+B\\\" holds bytes that no DOS "
       "name holds: is it from another version?\n"
       "galdern: A+B\\Ranking.Asc: a byte that DOS file names may not hold",
       "galdern: A+B\\Ranking.Asc",
       true},
      {"a directory with a report's name",
       {"", "", "X"},
       [](const BbsDir& d) { fs::create_directory(d / "Ranking.Ans"); },
       2,
       "galdern: Ranking.Ans: Is a directory",
       "galdern: Ranking.Ans"},
      {"a report that leads to the user file",
       {"", "", "X"},
       [](const BbsDir& d) { fs::create_hard_link(d / "users.bbs", d / "Inicial.Asc"); },
       2,
       "galdern: Inicial.Asc: the same file as one the run reads or has written",
       "galdern: Inicial.Asc: the same file"},
      {"a missing user file",
       {"", "NOWHERE\\", "X"},
       none,
       1,
       "galdern: nowhere\\users.bbs (nowhere/users.bbs): No such file or directory",
       "galdern: nowhere\\users.bbs"},
      {"a user file too long to count",
       {"", "", "X"},
       [](const BbsDir& d) { fs::resize_file(d / "users.bbs", 32768 * 1016); },
       2,
       "galdern: users.bbs: 32768 records; a run counts at most 32767",
       "galdern: users.bbs: 32768 records"},
      {"a Config.Ra that is a FIFO",
       {"", "", "X"},
       [](const BbsDir& d) {
         // mkfifo refuses a name that exists, and LayOut has already put a regular Config.Ra
         // there.
         fs::remove(d / "Config.Ra");
         mkfifo((d / "Config.Ra").c_str(), 0644);
       },
       2,
       "galdern: Config.Ra: Permission denied (not a regular file)",
       "",
       true},
  };
  for (const DiagnosticCase& c : cases) {
    if (c.posixOnly && UnderWine()) continue;
    SCOPED_TRACE(c.failure);
    BbsDir dir;
    LayOut(dir, c.config);
    c.prepare(dir);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    if (UnderWine()) {
      EXPECT_THAT(run.errors, StartsWith(c.prefix)) << WhatHappened(run);
      // StartsWith would let further lines pass, so the count holds the run to a single one.
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << WhatHappened(run);
    } else {
      EXPECT_EQ(run.errors, c.line + "\n") << WhatHappened(run);
    }
  }
}

// DOS resolves "." and ".." before the system directory is compared: a name that climbs out of
// it names another place on that drive, which this host does not have; a network name is no
// local path. Neither is written anywhere.
TEST(DosNameTest, NamesThatLeaveTheSystemDirectoryAreNotWritten) {
  SKIP_UNDER_WINE();
  struct Case {
    std::string outputDir, line;
  };
  const Case cases[] = {
      {"E:\\BBS\\..\\..\\outside\\",
       "galdern: E:\\BBS\\..\\..\\outside\\Ranking.Asc: E:\\BBS\\..\\..\\outside\\ is not "
       "beneath the system directory E:\\BBS\\, the only drive that is mapped"},
      {"E:\\BBS\\TXT\\..\\..\\",
       "galdern: E:\\BBS\\TXT\\..\\..\\Ranking.Asc: E:\\BBS\\TXT\\..\\..\\ is not beneath "
       "the system directory E:\\BBS\\, the only drive that is mapped"},
      {"\\\\server\\share\\",
       "galdern: \\\\server\\share\\Ranking.Asc: a network name, not a path of this system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outputDir);
    BbsDir dir;
    // The BBS lies two levels down, so that two steps up from it still end inside the test's own
    // directory, where the checks below can look.
    fs::create_directories(dir / "inner/bbs");
    const BbsDir& bbs = dir;
    kit::WriteFile(bbs / "inner/bbs/Config.Ra",
                   kit::EncodeConfig({c.outputDir, "", "X", "E:\\BBS\\"}));
    kit::WriteFile(bbs / "inner/bbs/users.bbs", kit::EncodeUserFile(kit::GoldenUsers()));
    RunResult run = RunGaldern(dir, {.shell = "cd inner/bbs && eval \"$GALDERN\""});
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, c.outputDir, "Device unavailable")))
        << WhatHappened(run);
    EXPECT_EQ(run.errors, c.line + "\n") << WhatHappened(run);
    EXPECT_FALSE(dir.Has("outside")) << "written above the BBS";
    // Had the host followed the dots of the second name, inner/bbs/TXT/../.. would be inner, and
    // the report would lie there.
    EXPECT_FALSE(dir.Has("Ranking.Asc") || dir.Has("inner/Ranking.Asc"));
  }
  BbsDir beneath;  // a name that climbs back in stays beneath the system directory
  fs::create_directory(beneath / "txt");
  // The name comes to E:\BBS\TXT\. The test makes no MSG folder, and a POSIX host would refuse
  // MSG/.. without one, so the dots must be resolved in the name before the host sees it. The
  // folder on the disk is "txt", found although the setting spells it in capitals.
  LayOut(beneath, {"E:\\BBS\\MSG\\..\\TXT\\", "", "X", "E:\\BBS\\"});
  EXPECT_EQ(RunGaldern(beneath).status, 0);
  // The last of the four reports, so the run reached its end in that folder.
  EXPECT_TRUE(beneath.Has("txt/Inicial.Ans"));
}

// The Config.Ra matters here: a run without one also ends with status 0, but writes a notice that
// its settings are read as empty.
TEST(DiagnosticTest, ACompleteRunWritesNothingThere) {
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors, "") << WhatHappened(run);
}

TEST(DiagnosticTest, AFileSizeLimitNamesTheReportThatDidNotFit) {
  SKIP_UNDER_WINE();
  if (std::system("command -v prlimit >/dev/null") != 0) GTEST_SKIP() << "needs prlimit";
  BbsDir dir;
  // In lower case, while the setting says ANSI, so that the expected line shows both spellings:
  // the stored one, and in parentheses the one found on the disk.
  fs::create_directory(dir / "ansi");
  LayOut(dir, {"E:\\BBS\\ANSI\\", "", "Mi BBS", "E:\\BBS\\"});
  // The limit is in bytes and passes to the run that prlimit starts. A write beyond it raises
  // SIGXFSZ, which by default kills the process, so status 2 and a diagnostic line also show that
  // the run outlives the signal and reports a failed write.
  RunResult run = RunGaldern(dir, {.shell = "eval \"prlimit --fsize=3000 $GALDERN\""});
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  // Named as every other diagnostic names a file: as stored, and as the host opened it.
  EXPECT_EQ(run.errors,
            "galdern: E:\\BBS\\ANSI\\Ranking.Asc (ansi/Ranking.Asc): no room left on the disk, or "
            "the file-size limit was reached\n")
      << WhatHappened(run);
}

TEST(DiagnosticTest, AnUnreadableConfigRaIsNamedWithTheSystemsWords) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  fs::permissions(dir / "Config.Ra", fs::perms::none);
  // Root reads a file whatever its mode, so the run must be made without root's privileges for the
  // refusal to happen.
  RunResult run = RunGaldern(dir, {.unprivileged = true});
  // Restored before the checks, as the skip below leaves the test early.
  fs::permissions(dir / "Config.Ra", fs::perms::owner_read | fs::perms::owner_write);
  // A run that succeeds without root shows a file system that does not enforce modes, and there is
  // nothing to test. When the test itself runs as root there is no skip, and a status of 0 fails
  // below.
  if (!RunningAsRoot() && run.status == 0) GTEST_SKIP() << "file modes do not hold here";
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(run.errors, "galdern: Config.Ra: Permission denied\n") << WhatHappened(run);
}

}  // namespace
}  // namespace galdern::e2e
