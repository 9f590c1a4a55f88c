// The program as a sysop runs it: console bytes, exit status and the files on disk.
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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("TXT\\")));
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
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.console, AsShown(CompleteConsole("")));
    EXPECT_EQ(run.errors, "");
    for (const char* report : nowhere) EXPECT_TRUE(fs::is_symlink(dir / report));
  }
}

// A setting cannot forge a console line or ring a bell: its CR, LF and BEL show as their
// pictures, and the only control bytes that reach the console are the program's own.
TEST(ConsoleTest, ControlBytesOfASettingNeverActOnTheConsole) {
  BbsDir dir;
  const std::string forged = "\r\nDisk full in module GALDERN  at address 0000:0000\r\n\x07";
  LayOut(dir, {forged, "", "X"});
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 2);  // a CR is no byte of a DOS name
  const std::string shown =
      UnderWine()
          ? "??Disk full in module GALDERN  at address 0000:0000???"
          : "\u266A\u25D9Disk full in module GALDERN  at address 0000:0000\u266A\u25D9\u2022";
  EXPECT_EQ(MaskLocations(run.console),
            AsShown(std::string(kOpening) + " \xFE Generando... ") + shown +
                AsShown("Ranking.Asc\r\n" + ReportLine("Bad file name")));
  EXPECT_EQ(std::count(run.console.begin(), run.console.end(), '\n'), 7) << "no forged line";
  EXPECT_EQ(run.console.find('\x07'), std::string::npos);
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  if (!UnderWine()) {
    // The log receives one line, its CR and LF as pictures, in UTF-8.
    EXPECT_EQ(run.rawErrors,
              "galdern: " + shown + "Ranking.Asc: a byte that DOS file names may not hold\n");
  }
}

// A code page letter of a setting reaches the log as its UTF-8 character; the name the host
// opened is the same byte, which is no UTF-8, and shows as its value.
TEST(ConsoleTest, TheDiagnosticLineIsUtf8Text) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"A\xA4O\\", "", "X"});  // "AñO\", a directory that is not there
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.rawErrors,
            "galdern: A\u00F1O\\Ranking.Asc (A\\xA4O/Ranking.Asc): No such file or directory\n");
}

// The working directory is a name the system gives: its UTF-8 shows as it is, and a byte that
// could act on a terminal, or is no UTF-8, shows inert.
TEST(ConsoleTest, TheDirectoryANoticeNamesShowsAsTheSystemSpellsIt) {
  SKIP_UNDER_WINE();
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {"bbs-a\xC3\xB1o", "bbs-a\u00F1o"},
      {"bbs\x1B]0;owned\x07", "bbs\u241B]0;owned\u2407"},
      {"bbs-a\xA4o\xFF", "bbs-a\\xA4o\\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    BbsDir dir;
    fs::create_directory(dir / c.name);
    std::ofstream(dir / c.name / "users.bbs", std::ios::binary)
        << EncodeUserFile(kit::GoldenUsers());
    RunResult run = RunGaldern(dir, {.shell = "cd bbs* && eval \"$GALDERN\""});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "galdern: Config.Ra: none in " + fs::canonical(dir.path()).string() +
                              "/" + c.shown +
                              " (the directory galdern runs in); its settings are read as "
                              "empty\n");
  }
}

// On a POSIX host the console is UTF-8, and a line is printable text whatever Config.Ra holds.
// An event loop that shares the console made it non-blocking, and it is full for a moment: the
// run waits for room, and no line is lost, the failure report's neither.
TEST(ConsoleTest, AFullNonBlockingConsoleLosesNoLine) {
  SKIP_UNDER_WINE();
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "a failing run" : "a complete run");
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    if (fails) fs::create_directory(dir / "Inicial.Asc");
    RunResult run = RunGaldern(dir, {.console = Console::kFullNonBlocking});
    EXPECT_EQ(run.status, fails ? 2 : 0);
    EXPECT_EQ(MaskLocations(run.console),
              AsShown(fails ? FailedAt(2, "", "Path/File access error") : CompleteConsole("")));
  }
}

// A console that stays full and is never read while the run lasts (a stuck log reader), with a
// blocking descriptor or a non-blocking one: the run waits for it at most ten seconds in all,
// drops its further lines and writes every report, with the status it would have had. The
// caller's descriptor flags stay as they were.
TEST(ConsoleTest, AConsoleNobodyReadsHoldsTheRunTenSecondsAtMost) {
  SKIP_UNDER_WINE();
  BbsDir twin;
  LayOut(twin, {"", "", "Mi BBS"});
  ASSERT_EQ(RunGaldern(twin).status, 0);
  for (Console console : {Console::kStuck, Console::kStuckNonBlocking}) {
    for (bool fails : {false, true}) {
      SCOPED_TRACE(std::string(console == Console::kStuck ? "blocking" : "non-blocking") +
                   (fails ? ", a failing run" : ", a complete run"));
      BbsDir dir;
      LayOut(dir, {"", "", "Mi BBS"});
      if (fails) fs::create_directory(dir / "Inicial.Asc");
      auto start = std::chrono::steady_clock::now();
      // The watchdog ends a run that would hang.
      RunResult run = RunGaldern(dir, {.console = console, .watchdogMilliseconds = 60'000});
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(run.status, fails ? 2 : 0);
      EXPECT_GE(took.count(), 9.5);
      EXPECT_LT(took.count(), 15);
      for (const char* report : kReports) {
        if (fails && std::string_view(report).starts_with("Inicial")) continue;
        EXPECT_EQ(dir.Read(report), twin.Read(report)) << report;
      }
    }
  }
}

TEST(ConsoleTest, TheLinesOfARunInUtf8) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  const std::string opening =
      "\r\nGALDERN - Ranking de Usuarios v4.0  [para RemoteAccess v2.x]\r\n"
      "          Los m\u00E1s activos de tu BBS, hoy.\r\n\r\n";
  EXPECT_EQ(RunGaldern(dir).console, opening +
                                         " \u25A0 Generando... Ranking.Asc\r\n"
                                         " \u25A0 Generando... Ranking.Ans\r\n"
                                         " \u25A0 Generando... Inicial.Asc\r\n"
                                         " \u25A0 Generando... Inicial.Ans\r\n\r\n");
  dir.Write("Config.Ra", kit::EncodeConfig({"", "\x1B[2J\x07\x8E\\", "X"}));
  EXPECT_EQ(RunGaldern(dir).console,
            opening + " ** error: El archivo \"\u2190[2j\u2022\u00C4\\users.bbs\" no existe.\r\n")
      << "no escape sequence, and the setting's bell shows as its picture";
  dir.Write("Config.Ra", kit::EncodeConfig({"\x01\x1B[31m\x7F\\", "", "X"}));
  EXPECT_EQ(MaskLocations(RunGaldern(dir).console),
            opening + " \u25A0 Generando... \u263A\u2190[31m\u2302\\Ranking.Asc\r\n" +
                ReportLine("Bad file name"));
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
    EXPECT_EQ(run.status, 0) << c.outputDir;
    EXPECT_EQ(run.console, AsShown(CompleteConsole(c.outputDir)));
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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("")));
  EXPECT_TRUE(fs::is_symlink(dir / "Ranking.Ans"));
  EXPECT_GT(fs::file_size(dir / "made/Ranking.Ans"), 8000u);
}

TEST(CompleteRunTest, UpperCaseConfigAndUserFilesOfADosDisk) {
  BbsDir dir;
  dir.Write("CONFIG.RA", kit::EncodeConfig({"", "", "DOS"}));
  dir.Write("USERS.BBS", EncodeUserFile(kit::GoldenUsers()));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("")));
  EXPECT_FALSE(dir.Has("Config.Ra")) << "the existing file is used, not a new one";
  EXPECT_THAT(dir.Read("Inicial.Asc"), ::testing::HasSubstr("Ranking de DOS "));
}

// The line a run without Config.Ra writes first on the standard error.
std::string NoConfigNotice(const BbsDir& dir) {
  return "galdern: Config.Ra: none in " + fs::canonical(dir.path()).string() +
         " (the directory galdern runs in); its settings are read as empty\n";
}

TEST(NoConfigTest, TheCurrentDirectoryServesAndNoConfigRaIsMade) {
  BbsDir dir;
  dir.Write("users.bbs", EncodeUserFile(kit::GoldenUsers()));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("")));
  if (!UnderWine()) {
    EXPECT_EQ(run.errors, NoConfigNotice(dir));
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
    EXPECT_EQ(run.status, c.status);
    EXPECT_FALSE(dir.Has("Config.Ra"));
    if (!UnderWine()) {
      EXPECT_THAT(run.errors, ::testing::StartsWith(NoConfigNotice(dir)));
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
      RunResult run =
          RunGaldern(dir, {.shell = "flock -x users.bbs sleep 1 & sleep 0.3; (sleep 0.3; " + place +
                                    ") & eval \"$GALDERN\"; status=$?; wait; exit $status"});
      EXPECT_EQ(run.status, reportFails ? 2 : 0);
      EXPECT_EQ(dir.Read("Config.Ra"), own);
    }
  }
}

TEST(NoConfigTest, AnEmptyConfigRaThatIsThereIsReadAndKept) {
  BbsDir dir;
  dir.Write("Config.Ra", "");
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.errors, ::testing::Not(::testing::HasSubstr("none in")));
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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_THAT(dir.Read("Inicial.Asc"), ::testing::HasSubstr("Ranking de DOS "));
}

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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("")));
  EXPECT_EQ(run.errors,
            "galdern: Config.Ra: several files match without regard to case; using Config.Ra, "
            "passing over CONFIG.RA\n"
            "galdern: users.bbs: several files match without regard to case; using users.bbs, "
            "passing over USERS.BBS, Users.Bbs\n");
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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors,
            "galdern: Config.Ra: several files match without regard to case; using CONFIG.RA, "
            "passing over config.ra\n"
            "galdern: msg\\users.bbs: several files match without regard to case; using "
            "msg/USERS.BBS, passing over msg/Users.bbs\n");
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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("TXT\\ANSI\\")));
  EXPECT_EQ(run.errors,
            "galdern: msg\\users.bbs: several directories match without regard to case; using "
            "msg, passing over MSG\n"
            "galdern: TXT\\ANSI\\: several directories match without regard to case; using TXT, "
            "passing over txt\n"
            "galdern: TXT\\ANSI\\: several directories match without regard to case; using "
            "TXT/ANSI, passing over TXT/Ansi\n");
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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors,
            "galdern: e:\\bbs\\msgbase\\users.bbs: several files match without regard to case; "
            "using MSGBASE/users.bbs, passing over MSGBASE/USERS.BBS\n"
            "galdern: e:\\bbs\\msgbase\\users.bbs (MSGBASE/users.bbs): no user beyond the first "
            "record: every table is empty\n");
}

// Reports sent to the console are shown like every console line: no control byte of theirs
// reaches the terminal.
TEST(ConsoleTest, ReportsOnTheConsoleArePrintableText) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"CONS:", "", "Mi BBS"});
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0);
  auto shows = [&run](std::string_view text) {
    return run.console.find(text) != std::string::npos;
  };
  EXPECT_TRUE(shows(" \u25A0 Generando... CONS:Ranking.Asc\r\n\u2640 \u250C\u2500"))
      << "the form feed of a page as its picture";
  EXPECT_TRUE(shows(" \u25A0 Generando... CONS:Inicial.Ans\r\n\u2190[2J\u2190[H\u250C"))
      << "ESC [2J ESC [H";
  EXPECT_TRUE(shows(" pulse <Enter>... \u263A\r\n")) << "the pause code";
  std::string controls = run.console;
  std::erase(controls, '\r');
  std::erase(controls, '\n');
  EXPECT_TRUE(std::none_of(controls.begin(), controls.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2) << "no report file made";
}

// What a sysop reads with journalctl after a nightly unit: every line as text. A private
// journald runs in a mount namespace of its own, so the machine's journal is not touched.
TEST(ConsoleTest, TheJournalShowsEveryLineAsText) {
  SKIP_UNDER_WINE();
  if (!RunningAsRoot() || std::system("unshare -m true 2>/dev/null") != 0 ||
      !fs::exists("/lib/systemd/systemd-journald") ||
      std::system("command -v systemd-cat journalctl >/dev/null") != 0) {
    GTEST_SKIP() << "needs root, mount namespaces, systemd-journald and systemd-cat";
  }
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"}, {{"Sysop"}, {"Ana", 1, 2, 3, 4, 5, 6}});
  fs::create_directory(dir / "missing");
  kit::WriteFile(dir / "missing/Config.Ra", kit::EncodeConfig({"", "NOWHERE\\", "X"}));
  const std::string tag = "galdern-e2e-" + std::to_string(getpid());
  const std::string script =
      "for d in /run/systemd /run/log /var/log/journal; do mkdir -p $d && "
      "mount -t tmpfs galdern-test $d || exit 99; done; "
      "/lib/systemd/systemd-journald & journald=$!; "
      "for i in $(seq 100); do [ -S /run/systemd/journal/stdout ] && break; sleep 0.05; done; "
      "eval \"systemd-cat -t " +
      tag +
      " $GALDERN\"; "
      "(cd missing && eval \"systemd-cat -t " +
      tag +
      " $GALDERN\"); "
      "journalctl --sync; journalctl -q -o cat -t " +
      tag +
      " --no-pager; "
      "kill $journald; wait";
  RunResult run = RunGaldern(
      dir, {.shell = "exec unshare -m --propagation private /bin/sh -c '" + script + "'"});
  ASSERT_NE(run.status, 99) << run.console;
  EXPECT_THAT(run.console, ::testing::Not(::testing::HasSubstr("blob data")));
  std::erase(run.console, '\r');  // the journal keeps a line's CR or not, as it likes
  EXPECT_EQ(run.console,
            "\nGALDERN - Ranking de Usuarios v4.0  [para RemoteAccess v2.x]\n"
            "          Los m\u00E1s activos de tu BBS, hoy.\n\n"
            " \u25A0 Generando... Ranking.Asc\n \u25A0 Generando... Ranking.Ans\n"
            " \u25A0 Generando... Inicial.Asc\n \u25A0 Generando... Inicial.Ans\n\n"
            "\nGALDERN - Ranking de Usuarios v4.0  [para RemoteAccess v2.x]\n"
            "          Los m\u00E1s activos de tu BBS, hoy.\n\n"
            " ** error: El archivo \"nowhere\\users.bbs\" no existe.\n"
            "galdern: nowhere\\users.bbs (nowhere/users.bbs): No such file or directory\n");
}

TEST(CommandLineTest, HelpAndVersionTouchNothing) {
  for (const char* argument : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(argument);
    BbsDir empty;
    RunResult run = RunGaldern(empty, {.shell = std::string("eval \"$GALDERN ") + argument + "\""});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.console, ::testing::StartsWith(argument == std::string("--version")
                                                       ? "galdern " GALDERN_VERSION "\r\n"
                                                       : "Usage: galdern\r\n"));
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
                                           "users.bbs is missing; ([0-9]) a failure report")))
      << usage;
  BbsDir complete, missing, failing;
  LayOut(complete, {"", "", "X"});
  missing.Write("Config.Ra", kit::EncodeConfig({"", "NOWHERE\\", "X"}));
  LayOut(failing, {"NOWHERE\\", "", "X"});
  EXPECT_EQ(std::to_string(RunGaldern(complete).status), said[1].str());
  EXPECT_EQ(std::to_string(RunGaldern(missing).status), said[2].str());
  EXPECT_EQ(std::to_string(RunGaldern(failing).status), said[3].str());
}

TEST(CommandLineTest, AnyOtherCommandLineIsIgnored) {
  for (const char* arguments : {"-H", "-h x", "--help --version", "/h", "x"}) {
    BbsDir dir;
    LayOut(dir, {"", "", "X"});
    RunResult run = RunGaldern(dir, {.shell = std::string("eval \"$GALDERN ") + arguments + "\""});
    EXPECT_EQ(run.status, 0) << arguments;
    EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << arguments;
  }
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
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, AsShown(std::string(kOpening) + " ** error: El archivo \"" + path +
                                   "\" no existe.\x07\r\n"));
    EXPECT_EQ(dir.Read("Ranking.Asc"), "an old report");
    EXPECT_FALSE(dir.Has("Ranking.Ans") || dir.Has("Inicial.Asc") || dir.Has("Inicial.Ans"));
  }
}

TEST(OverflowTest, A32768RecordUserFileEndsTheRunBeforeAnyReport) {
  BbsDir dir;
  LayOut(dir, {"", "", "X"});
  fs::resize_file(dir / "users.bbs", 32768ull * 1016);
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(MaskLocations(run.console), AsShown(std::string(kOpening) + ReportLine("Overflow")));
  for (const char* report : kReports) EXPECT_FALSE(dir.Has(report)) << report;
}

// A BBS under a DOS emulator stores drive paths; the system directory is the directory the
// run is in, so the names beneath it are found there.
TEST(SystemDirectoryTest, DrivePathsBeneathItAreFoundInTheCurrentDirectory) {
  struct Case {
    std::string label;
    kit::ConfigFixture config;
    std::vector<std::string> directories;
    std::string usersFile;
    int status;
    std::string afterOpening;  // the console after its four opening lines
    std::string reportDir;     // where the reports are, for a complete run
  };
  auto complete = [](std::string_view outputDir) {
    return CompleteConsole(outputDir).substr(kOpening.size());
  };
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
    BbsDir dir;
    for (const std::string& made : c.directories) fs::create_directories(dir / made);
    LayOut(dir, c.config, kit::GoldenUsers(), c.usersFile);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(MaskLocations(run.console), AsShown(std::string(kOpening) + c.afterOpening));
    for (const char* report : kReports) {
      EXPECT_EQ(dir.Has(c.reportDir + report), c.status == 0) << report;
    }
  }
}

// The real files, unchanged, where their DOS names put them beneath the system directory.
TEST(RealBbsTest, ItsOwnConfigRunsInItsSystemDirectory) {
  fs::path real = GALDERN_REAL_BBS_DIR;
  if (!fs::exists(real / "CONFIG.RA")) GTEST_SKIP() << "no real BBS data at " << real;
  BbsDir dir;
  fs::create_directory(dir / "ANSI");
  fs::create_directory(dir / "MSG");
  fs::create_symlink(real / "CONFIG.RA", dir / "CONFIG.RA");
  fs::create_symlink(real / "USERS.BBS", dir / "MSG/USERS.BBS");
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("E:\\BBS\\ANSI\\")));
  for (const char* report : kReports) {
    std::string written = dir.Read(std::string("ANSI/") + report);
    for (const char* user : {"Joe Sysop", "Sysop ", "Covy", "Blow", "New", "Blah"}) {
      EXPECT_THAT(written, ::testing::HasSubstr(user)) << report;
    }
    EXPECT_THAT(written, ::testing::Not(::testing::HasSubstr("Jeff Reeder"))) << "record 1";
    EXPECT_EQ(written.find('\0'), std::string::npos) << report;
  }
  EXPECT_THAT(dir.Read("ANSI/Inicial.Asc"),
              ::testing::HasSubstr("Ranking de The Home of ProBoard "));
}

TEST(RealBbsTest, ItsUserFileIsScannedAndRanked) {
  fs::path real = GALDERN_REAL_BBS_DIR;
  if (!fs::exists(real / "USERS.BBS")) GTEST_SKIP() << "no real BBS data at " << real;
  BbsDir dir;
  fs::create_directory(dir / "msg");
  fs::create_symlink(real / "USERS.BBS", dir / "msg/USERS.BBS");
  dir.Write("Config.Ra", kit::EncodeConfig({"", "MSG\\", "Real"}));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("")));
  std::string plain = dir.Read("Ranking.Asc");
  EXPECT_EQ(plain.size(), 8166u + 216u) << "no counter of the real file overflows its field";
}

}  // namespace
}  // namespace galdern::e2e
