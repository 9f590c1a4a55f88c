// galdern-view as a sysop runs it: what it prints, where, and its exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;

struct ViewResult {
  int status = -1;
  std::string out, err;
};

// Runs galdern-view with the given arguments (a shell word list) in dir.
ViewResult View(const BbsDir& dir, const std::string& arguments, bool unprivileged = false) {
  std::string as =
      unprivileged && RunningAsRoot() ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  std::string command = "cd '" + dir.path().string() + "' && " + as +
                        Quoted(CommandFor("GALDERN_VIEW_BINARY", GALDERN_VIEW_BINARY)) + " " +
                        arguments + " > out.txt 2> err.txt";
  int status = std::system(command.c_str());
  ViewResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("out.txt"),
                    dir.Read("err.txt")};
  fs::remove(dir / "out.txt");
  fs::remove(dir / "err.txt");
  return result;
}

TEST(ViewerTest, ShowsAReportAndItsUsage) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  dir.Write("Inicial.Ans", "\x1B[2J\xDA\xC4\xBF\r\n pulse <Enter>... \x01\r\n");
  ViewResult shown = View(dir, "Inicial.Ans");
  EXPECT_EQ(shown.status, 0);
  EXPECT_THAT(shown.out, HasSubstr("\u250C\u2500\u2510"));
  EXPECT_EQ(shown.err, "");
  EXPECT_THAT(View(dir, "--html Inicial.Ans").out, HasSubstr("<html"));
  ViewResult help = View(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, ::testing::StartsWith("usage: galdern-view [--] FILE...\n"
                                              "       galdern-view --html [--] FILE\n"
                                              "       galdern-view --help | --version\n"));
  EXPECT_EQ(help.err, "");
  ViewResult version = View(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out,
              ::testing::MatchesRegex("galdern-view [0-9]+\\.[0-9]+\\.[0-9]+(\\+[0-9]+)?\n"));
  EXPECT_EQ(version.err, "");
}

TEST(ViewerTest, AWrongCommandLineExitsWithTwo) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  dir.Write("Inicial.Ans", "x");
  for (const char* arguments :
       {"", "--html", "--html Inicial.Ans Inicial.Ans", "--frob Inicial.Ans", "--text",
        "--help --html", "--version Inicial.Ans", "--", "--html -- Inicial.Ans Inicial.Ans",
        "Inicial.Ans --html", "Inicial.Ans Inicial.Ans -x"}) {
    ViewResult result = View(dir, arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
    EXPECT_THAT(result.err, ::testing::StartsWith("usage: galdern-view")) << arguments;
  }
}

// The reports of a fresh run show as a caller's terminal shows them: no sequence of an ANSI page
// shows as text, and an ANSI page wraps only where its plain twin does.
TEST(ViewerTest, AFreshRunsReportsShowWithoutAnEscape) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  LayOut(dir, {"", "", "Mi BBS"});
  ASSERT_EQ(RunGaldern(dir).status, 0);
  for (std::string report : {"Ranking", "Inicial"}) {
    for (const char* html : {"", "--html "}) {
      SCOPED_TRACE(html + report);
      ViewResult ansi = View(dir, html + report + ".Ans");
      ViewResult plain = View(dir, html + report + ".Asc");
      EXPECT_EQ(ansi.status, 0);
      EXPECT_EQ(ansi.out.find("\u241B"), std::string::npos) << "an escape shown as text";
      auto wraps = [html](const std::string& shown) {
        std::string_view mark = *html ? "class=\"w" : "\n\x1B[7m";
        std::size_t count = 0;
        for (auto at = shown.find(mark); at != shown.npos; at = shown.find(mark, at + 1)) ++count;
        return count;
      };
      EXPECT_EQ(wraps(ansi.out), wraps(plain.out));
    }
  }
}

// A full disk is no success: status 1 and the system's words, for a page that stdio's buffer
// holds whole and for one larger than it (the write fails before the last flush).
TEST(ViewerTest, AWriteThatFailsExitsWithOne) {
  SKIP_UNDER_WINE();
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  BbsDir dir;
  dir.Write("Inicial.Ans", "\x1B[2J\x1B[H\xDA\xC4\xBF\r\n");
  dir.Write("Ranking.Ans", kit::ReadFile(fs::path(GALDERN_GOLDEN_DIR) / "Ranking.Ans"));
  for (const char* shown :
       {"Inicial.Ans", "--html Inicial.Ans", "Ranking.Ans", "--html Ranking.Ans"}) {
    SCOPED_TRACE(shown);
    std::string command = "cd '" + dir.path().string() + "' && " +
                          Quoted(CommandFor("GALDERN_VIEW_BINARY", GALDERN_VIEW_BINARY)) + " " +
                          shown + " > /dev/full 2> err.txt";
    int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_EQ(dir.Read("err.txt"), "galdern-view: standard output: No space left on device\n");
  }
}

// "--" ends the options, so that a file whose name starts with "-" can be shown.
// Several files are shown one after another, in the order given; one that cannot be shown is
// named and the others are shown all the same, with status 1.
TEST(ViewerTest, SeveralFilesAreShownOneAfterAnother) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  dir.Write("Ranking.Asc", "\xDA\xC4\xBF\r\n");
  dir.Write("Inicial.Asc", "\xC9\xCD\xBB\r\n");
  ViewResult both = View(dir, "Ranking.Asc Inicial.Asc");
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.err, "");
  std::size_t first = both.out.find("\u250C\u2500\u2510");
  std::size_t second = both.out.find("\u2554\u2550\u2557");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  ViewResult gap = View(dir, "Missing.Asc -- Inicial.Asc");
  EXPECT_EQ(gap.status, 2) << "a -- after a file is an option in the wrong place";
  gap = View(dir, "-- Missing.Asc Inicial.Asc");
  EXPECT_EQ(gap.status, 1);
  EXPECT_EQ(gap.err, "galdern-view: Missing.Asc: No such file or directory\n");
  EXPECT_THAT(gap.out, HasSubstr("\u2554\u2550\u2557"));
}

TEST(ViewerTest, AfterTwoDashesEveryWordIsTheFile) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  dir.Write("-x.Asc", "\xDA\xC4\xBF\r\n");
  for (const char* arguments : {"-- -x.Asc", "--html -- -x.Asc"}) {
    ViewResult result = View(dir, arguments);
    EXPECT_EQ(result.status, 0) << arguments;
    EXPECT_THAT(result.out, HasSubstr("\u250C\u2500\u2510")) << arguments;
  }
}

// The message names the file and gives the system's own words for what is wrong.
TEST(ViewerTest, AFileThatCannotBeShownExitsWithOne) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  fs::create_directory(dir / "TXT");
  dir.Write("Locked.Ans", "x");
  fs::permissions(dir / "Locked.Ans", fs::perms::none);
  fs::create_directory(dir / "Closed");  // a directory that may not even be read
  fs::permissions(dir / "Closed", fs::perms::none);
  struct Case {
    const char* file;
    bool unprivileged;
    const char* reason;
  };
  const Case cases[] = {{"TXT", false, "Is a directory"},
                        {"Missing.Ans", false, "No such file or directory"},
                        {"/nonexistent", false, "No such file or directory"},
                        {"Locked.Ans", true, "Permission denied"},
                        {"Closed", true, "Is a directory"}};
  for (const Case& c : cases) {
    ViewResult result = View(dir, c.file, c.unprivileged);
    EXPECT_EQ(result.status, 1) << c.file;
    EXPECT_EQ(result.out, "") << c.file;
    if (c.unprivileged && !RunningAsRoot() && result.status == 0) continue;
    EXPECT_EQ(result.err, "galdern-view: " + std::string(c.file) + ": " + c.reason + "\n");
  }
}

}  // namespace
}  // namespace galdern::e2e
