// A BBS under a DOS emulator: the drive paths of Config.Ra beneath its system directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

// A BBS under a DOS emulator stores drive paths; the system directory is the directory the
// run is in, so the names beneath it are found there.
TEST(SystemDirectoryTest, DrivePathsBeneathItAreFoundInTheCurrentDirectory) {
  // Each case sets what Config.Ra says against what is really on disk, so the two may differ in
  // letter case or in the directory named. The status also decides whether the reports must exist:
  // only 0 expects them.
  struct Case {
    std::string label;
    kit::ConfigFixture config;
    std::vector<std::string> directories;
    // The path as created on disk, relative to the run's directory and with "/", whatever spelling
    // the configuration uses.
    std::string usersFile;
    int status;
    std::string afterOpening;  // the console after its four opening lines
    std::string reportDir;     // where the reports are, for a complete run
  };
  // The loop puts kOpening before every expectation, so it is cut from the complete console here;
  // otherwise it would be expected twice.
  auto complete = [](std::string_view outputDir) {
    return CompleteConsole(outputDir).substr(kOpening.size());
  };
  // Callers pass the path in lower case even where the configuration has capitals, because the
  // error line shows it that way.
  auto missing = [](std::string_view path) {
    return " ** error: El archivo \"" + std::string(path) + "\" no existe.\x07\r\n";
  };
  const Case cases[] = {
      {"a DOS installation",
       {"C:\\RA\\TXT\\", "C:\\RA\\MSGBASE\\", "X", "C:\\RA\\"},
       {"TXT", "MSGBASE"},
       "MSGBASE/USERS.BBS",
       0,
       complete("C:\\RA\\TXT\\"),
       "TXT/"},
      {"another letter case, \"/\" and no final separator",
       {"c:/ra/txt/", "C:\\Ra\\Data\\", "X", "C:\\RA"},
       {"txt", "data"},
       "data/users.bbs",
       0,
       complete("c:/ra/txt/"),
       "txt/"},
      {"the reports in the system directory itself",
       {"E:\\BBS\\", "e:\\bbs\\", "X", "E:\\BBS\\"},
       {},
       "users.bbs",
       0,
       complete("E:\\BBS\\"),
       ""},
      {"a report directory on another drive",
       {"Q:\\TXT\\", "E:\\BBS\\MSG\\", "X", "E:\\BBS\\"},
       {"MSG", "TXT"},
       "MSG/users.bbs",
       2,
       Progress("Q:\\TXT\\Ranking.Asc") + ReportLine("Device unavailable"),
       ""},
      {"a mapped directory that is missing",
       {"E:\\BBS\\ANSI\\", "E:\\BBS\\", "X", "E:\\BBS\\"},
       {},
       "users.bbs",
       2,
       Progress("E:\\BBS\\ANSI\\Ranking.Asc") + ReportLine("Path not found"),
       ""},
      {"a mapped user file that is missing: the error line names it as stored",
       {"", "E:\\BBS\\MSG\\", "X", "E:\\BBS\\"},
       {"MSG", "OTHER"},
       "OTHER/users.bbs",
       1,
       missing("e:\\bbs\\msg\\users.bbs"),
       ""},
      {"a directory that only starts like it",
       {"", "E:\\BBSX\\", "X", "E:\\BBS\\"},
       {"X"},
       "X/users.bbs",
       1,
       missing("e:\\bbsx\\users.bbs"),
       ""},
      {"a relative system directory",
       {"", "BBS\\MSG\\", "X", "BBS\\"},
       {"MSG"},
       "MSG/users.bbs",
       1,
       missing("bbs\\msg\\users.bbs"),
       ""},
      {"a system directory past the end of a short Config.Ra",
       {"", "E:\\BBS\\", "X", "E:\\BBS\\", 1056},
       {},
       "users.bbs",
       1,
       missing("e:\\bbs\\users.bbs"),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh directory for each case, so that no report or user file of an earlier one can
    // satisfy a later check.
    BbsDir dir;
    for (const std::string& made : c.directories) fs::create_directories(dir / made);
    LayOut(dir, c.config, kit::GoldenUsers(), c.usersFile);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(std::string(kOpening) + c.afterOpening))
        << WhatHappened(run);
    for (const char* report : kReports) {
      // Checked both ways: a complete run must leave each report, a failed one none at this place.
      // The names are simply joined, "TXT/" and "Ranking.Asc" giving "TXT/Ranking.Asc", so a
      // reportDir that isn't empty must end in "/".
      EXPECT_EQ(dir.Has(c.reportDir + report), c.status == 0) << report;
    }
  }
}

}  // namespace
}  // namespace galdern::e2e
