// What the console and the log show of a run: printable text in UTF-8 on a POSIX host, whatever
// the BBS's files hold, and no line lost to a console that is full or that nobody reads.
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

// A setting cannot forge a console line or ring a bell: its CR, LF and BEL show as their
// pictures, and the only control bytes that reach the console are the program's own.
TEST(ConsoleTest, ControlBytesOfASettingNeverActOnTheConsole) {
  BbsDir dir;
  const std::string forged = "\r\nDisk full in module GALDERN  at address 0000:0000\r\n\x07";
  LayOut(dir, {forged, "", "X"});
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);  // a CR is no byte of a DOS name
  const std::string shown =
      "\u266A\u25D9Disk full in module GALDERN  at address 0000:0000\u266A\u25D9\u2022";
  EXPECT_EQ(MaskLocations(run.console),
            AsShown(std::string(kOpening) + " \xFE Generando... ") + shown +
                AsShown("Ranking.Asc\r\n" + ReportLine("Bad file name")))
      << WhatHappened(run);
  EXPECT_EQ(std::count(run.console.begin(), run.console.end(), '\n'), 7)
      << "no forged line" << WhatHappened(run);
  EXPECT_EQ(run.console.find('\x07'), std::string::npos) << WhatHappened(run);
  // The setting is named as no DOS name, and then as the report's name.
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 2) << WhatHappened(run);
  // The log receives one line, its CR and LF as pictures, in UTF-8, with the host's line end
  // and its words for the name.
  const std::string end = UnderWine() ? "\r\n" : "\n";
  EXPECT_EQ(run.rawErrors,
            "galdern: Config.Ra: 1289 bytes, but its report folder \"" + shown +
                "\" holds bytes that no DOS name holds: is it from another version?" + end +
                "galdern: " + shown + "Ranking.Asc: " +
                (UnderWine() ? "Invalid name" : "a byte that DOS file names may not hold") + end)
      << WhatHappened(run);
}

// A code page letter of a setting reaches the log as its UTF-8 character; the name the host
// opened is the same byte, which is no UTF-8, and shows as its value. A name beyond ASCII that is
// not found says how it was read.
TEST(ConsoleTest, TheDiagnosticLineIsUtf8Text) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"A\xA4O\\", "", "X"});  // "AñO\", a directory that is not there
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(run.rawErrors,
            "galdern: A\u00F1O\\Ranking.Asc (A\\xA4O/Ranking.Asc): No such file or directory (its "
            "letters beyond ASCII are read as code page 437: keep the BBS's folder names ASCII)\n")
      << WhatHappened(run);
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
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(run.errors, "galdern: Config.Ra: none in " + fs::canonical(dir.path()).string() +
                              "/" + c.shown +
                              " (the directory galdern runs in); its settings are read as "
                              "empty\n")
        << WhatHappened(run);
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
    EXPECT_EQ(run.status, fails ? 2 : 0) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console),
              AsShown(fails ? FailedAt(2, "", "Path/File access error") : CompleteConsole("")))
        << WhatHappened(run);
  }
}

// A console that nobody reads while the run lasts: a stuck log reader's pipe, blocking or not, or
// a terminal stopped by Ctrl-S or a serial line's flow control.
struct UnreadCase {
  Console console;
  bool fails;
};

void PrintTo(const UnreadCase& c, std::ostream* out) {
  *out << (c.console == Console::kStoppedTerminal ? "a stopped terminal" : "a stuck pipe")
       << (c.console == Console::kStuckNonBlocking ? ", non-blocking" : "")
       << (c.fails ? ", a failing run" : ", a complete run");
}

class UnreadConsoleTest : public ::testing::TestWithParam<UnreadCase> {};

// The run waits for such a console at most ten seconds in all, drops its further lines and
// writes every report, with the status it would have had. The caller's descriptor flags stay as
// they were.
TEST_P(UnreadConsoleTest, HoldsTheRunTenSecondsAtMost) {
  SKIP_UNDER_WINE();
  const UnreadCase& c = GetParam();
  BbsDir twin;
  LayOut(twin, {"", "", "Mi BBS"});
  ASSERT_EQ(RunGaldern(twin).status, 0);
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  if (c.fails) fs::create_directory(dir / "Inicial.Asc");
  auto start = std::chrono::steady_clock::now();
  // The watchdog ends a run that would hang.
  RunResult run = RunGaldern(dir, {.console = c.console, .watchdogMilliseconds = 60'000});
  double took = SecondsSince(start);
  EXPECT_EQ(run.status, c.fails ? 2 : 0) << WhatHappened(run);
  EXPECT_GE(took, 9.5);
  EXPECT_LT(took, 15);
  for (const char* report : kReports) {
    if (c.fails && std::string_view(report).starts_with("Inicial")) continue;
    EXPECT_EQ(dir.Read(report), twin.Read(report)) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(EachConsole, UnreadConsoleTest,
                         ::testing::Values(UnreadCase{Console::kStuck, false},
                                           UnreadCase{Console::kStuck, true},
                                           UnreadCase{Console::kStuckNonBlocking, false},
                                           UnreadCase{Console::kStuckNonBlocking, true},
                                           UnreadCase{Console::kStoppedTerminal, false},
                                           UnreadCase{Console::kStoppedTerminal, true}),
                         [](const ::testing::TestParamInfo<UnreadCase>& info) {
                           std::string name = info.param.console == Console::kStuck ? "StuckPipe"
                                              : info.param.console == Console::kStuckNonBlocking
                                                  ? "StuckNonBlockingPipe"
                                                  : "StoppedTerminal";
                           return name + (info.param.fails ? "_FailingRun" : "_CompleteRun");
                         });

// Where the wait's timer or its signal cannot be had, a blocking console nobody reads is written
// only as far as it has room: the run is still held ten seconds at most.
class ConsoleMachineryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ConsoleMachineryTest, AStuckConsoleStillHoldsTheRunTenSecondsAtMost) {
  SKIP_UNDER_WINE();
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  if (UnderQemu()) GTEST_SKIP() << "under qemu-user the timer and signal calls are the emulator's";
  BbsDir twin, dir;
  LayOut(twin, {"", "", "Mi BBS"});
  ASSERT_EQ(RunGaldern(twin).status, 0);
  LayOut(dir, {"", "", "Mi BBS"});
  auto start = std::chrono::steady_clock::now();
  RunResult run =
      RunGaldern(dir, {.console = Console::kStuck,
                       .shell = Traced(std::string("-e inject=") + GetParam() + ":error=EINVAL"),
                       .watchdogMilliseconds = 60'000});
  double took = SecondsSince(start);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_GE(took, 9.5);
  EXPECT_LT(took, 15);
  for (const char* report : kReports) EXPECT_EQ(dir.Read(report), twin.Read(report)) << report;
}

INSTANTIATE_TEST_SUITE_P(EachCall, ConsoleMachineryTest,
                         ::testing::Values("timer_create", "timer_settime", "rt_sigprocmask"));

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

// Reports sent to the console are shown like every console line: no control byte of theirs
// reaches the terminal.
TEST(ConsoleTest, ReportsOnTheConsoleArePrintableText) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"CONS:", "", "Mi BBS"});
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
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
      // Its socket is there a moment before it takes connections on it (no quote: the script
      // is quoted whole).
      "tries=0; until systemd-cat -t " +
      tag + "-ready true 2>/dev/null; do tries=$((tries + 1)); [ $tries -lt 3000 ] || { echo " +
      std::string(kNeverCame) +
      "journald taking lines >&2; break; }; sleep 0.01; done; "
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
  RunResult run = RunGaldern(dir, {.shell = InMountNamespace(script)});
  ASSERT_NE(run.status, 99) << WhatHappened(run);
  EXPECT_THAT(run.console, ::testing::Not(::testing::HasSubstr("blob data"))) << WhatHappened(run);
  std::erase(run.console, '\r');  // the journal keeps a line's CR or not, as it likes
  EXPECT_EQ(run.console,
            "\nGALDERN - Ranking de Usuarios v4.0  [para RemoteAccess v2.x]\n"
            "          Los m\u00E1s activos de tu BBS, hoy.\n\n"
            " \u25A0 Generando... Ranking.Asc\n \u25A0 Generando... Ranking.Ans\n"
            " \u25A0 Generando... Inicial.Asc\n \u25A0 Generando... Inicial.Ans\n\n"
            "\nGALDERN - Ranking de Usuarios v4.0  [para RemoteAccess v2.x]\n"
            "          Los m\u00E1s activos de tu BBS, hoy.\n\n"
            " ** error: El archivo \"nowhere\\users.bbs\" no existe.\n"
            "galdern: nowhere\\users.bbs (nowhere/users.bbs): No such file or directory\n")
      << WhatHappened(run);
}

// Where the standard error is the journal's stream, as JOURNAL_STREAM names it, a failure's line
// carries the journal's priority "<3>" and a warning's "<4>", so that journalctl -p warning shows
// why a night failed; where the variable names another file (a redirection in between), or is
// not set, the lines are as ever. Standard output is the same in every case.
TEST(ConsoleTest, TheJournalsStreamGetsEachLinesPriority) {
  SKIP_UNDER_WINE();
  struct Case {
    const char* situation;
    kit::ConfigFixture config;
    std::string stream;  // what JOURNAL_STREAM holds
    std::string errors;
  };
  const std::string missing =
      "galdern: nowhere\\users.bbs (nowhere/users.bbs): No such file or directory\n";
  const std::string ignored = "galdern: the command line is ignored: -v\n";
  const std::string itself = "$(stat -L -c %d:%i /dev/stderr)";
  const Case cases[] = {
      {"a failure", {"", "NOWHERE\\", "X"}, itself, "<4>" + ignored + "<3>" + missing},
      {"another file", {"", "NOWHERE\\", "X"}, "$(stat -L -c %d:%i /dev/null)", ignored + missing},
      {"not set", {"", "NOWHERE\\", "X"}, "", ignored + missing},
  };
  std::string console;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    BbsDir dir;
    LayOut(dir, c.config);
    std::string set = c.stream.empty() ? "" : "JOURNAL_STREAM=" + c.stream + " ";
    RunResult run = RunGaldern(dir, {.shell = "eval \"" + set + "$GALDERN -v\""});
    EXPECT_EQ(run.status, 1) << WhatHappened(run);
    EXPECT_EQ(run.rawErrors, c.errors) << WhatHappened(run);
    if (console.empty()) console = run.console;
    EXPECT_EQ(run.console, console) << WhatHappened(run);
  }
}

}  // namespace
}  // namespace galdern::e2e
