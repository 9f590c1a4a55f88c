// The walk to each file as the system sees it, through strace: the calls it makes decide what
// the kernel does on the way (an automount point is mounted only by a lookup that wants a
// directory or opens).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

// The O_PATH opens of the run, as strace shows them: the name opened and its flags.
std::vector<std::pair<std::string, std::string>> PathOpens(const std::string& trace) {
  std::vector<std::pair<std::string, std::string>> opens;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("openat(") || line.find("O_PATH") == std::string::npos) continue;
    std::size_t first = line.find('"'), second = line.find('"', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::size_t flags = second + 3;
    opens.emplace_back(line.substr(first + 1, second - first - 1),
                       line.substr(flags, line.find(')', flags) - flags));
  }
  return opens;
}

// A report folder or user folder on a share mounted on first use (x-systemd.automount, autofs)
// is mounted by the walk itself: each part before the last is asked for as a directory. No
// automount point can be made here, so the calls are what is checked.
TEST(WalkCallsTest, EachPartBeforeTheLastIsAskedForAsADirectory) {
  SKIP_UNDER_WINE();
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  BbsDir dir;
  fs::create_directories(dir / "Web/Txt");
  fs::create_directories(dir / "Msg");
  const std::string web = dir.path().string() + "/web/TXT/";  // absolute, in another case
  LayOut(dir, {web, "MSG\\", "Mi BBS"}, kit::GoldenUsers(), "Msg/users.bbs");
  const std::string trace = dir.path().string() + ".trace";
  RunResult run = RunGaldern(dir, {.shell = Traced("-e trace=openat -e signal=none", trace)});
  EXPECT_EQ(run.status, 0) << run.errors;
  std::set<std::string> directories = {"Web", "Txt", "Msg", "web", "TXT", "MSG"};
  for (const fs::path& part : dir.path()) {
    if (part != "/") directories.insert(part.string());
  }
  std::set<std::string> seen;
  for (const auto& [name, flags] : PathOpens(kit::ReadFile(trace))) {
    if (directories.contains(name)) {
      seen.insert(name);
      EXPECT_THAT(flags, ::testing::HasSubstr("O_DIRECTORY")) << name;
    }
    if (name == "users.bbs" || name == "Ranking.Asc" || name == "Config.Ra") {
      seen.insert(name);
      EXPECT_THAT(flags, ::testing::Not(::testing::HasSubstr("O_DIRECTORY"))) << name;
    }
  }
  fs::remove(trace);
  for (const char* name : {"Web", "Txt", "Msg", "users.bbs", "Ranking.Asc", "Config.Ra"}) {
    EXPECT_TRUE(seen.contains(name)) << name << " was never walked to";
  }
}

// The last open of a file the walk checked is refused with ELOOP, as when a link was swapped in
// for it at that moment: the walk is made again, and the night is complete. The call is found in
// a first traced run, and refused in a second.
TEST(WalkCallsTest, ALinkSwappedInAtTheLastOpenIsWalkedAgain) {
  SKIP_UNDER_WINE();
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  struct Case {
    const char* file;
    const char* flags;  // of its last open
  };
  for (const Case& c :
       {Case{"Ranking.Asc", "O_WRONLY"}, Case{"users.bbs", "O_RDONLY|O_NONBLOCK"}}) {
    SCOPED_TRACE(c.file);
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    ASSERT_EQ(RunGaldern(dir).status, 0);  // the reports there: the same calls each run
    const std::string trace = dir.path().string() + ".trace";
    ASSERT_EQ(RunGaldern(dir, {.shell = Traced("-e trace=openat -e signal=none", trace)}).status,
              0);
    std::istringstream lines(kit::ReadFile(trace));
    int call = 0, last = 0;
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("openat(")) continue;
      ++call;
      if (line.find(std::string("\"") + c.file + "\", " + c.flags) != std::string::npos)
        last = call;
    }
    ASSERT_GT(last, 0) << "no last open of " << c.file;
    RunResult run = RunGaldern(
        dir, {.shell = Traced("-e trace=openat -e signal=none -e inject=openat:error=ELOOP:when=" +
                              std::to_string(last))});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.console, AsShown(CompleteConsole("")));
    EXPECT_EQ(run.errors, "");
    fs::remove(trace);
  }
}

// A loop of links where a file or a folder should be is no file: the user file's is missing, a
// report's or its folder's is a failure report that names it; the run never crashes.
TEST(WalkLoopTest, ALoopOfLinksIsNamedAndNeverCrashesTheRun) {
  SKIP_UNDER_WINE();
  struct Case {
    const char* what;
    const char* link;    // made in the BBS directory, pointing at "A", which points back
    const char* folder;  // the report folder setting
    int status;
    std::string console, errors;
  };
  const Case cases[] = {
      {"the user file", "USERS.BBS", "", 1,
       std::string(kOpening) + " ** error: El archivo \"users.bbs\" no existe.\r\n",
       "galdern: users.bbs (USERS.BBS): Too many levels of symbolic links\n"},
      {"a report", "Ranking.Ans", "", 2, FailedAt(1, "", "Path not found"),
       "galdern: Ranking.Ans: Too many levels of symbolic links\n"},
      {"the report folder", "TXT", "TXT\\", 2, FailedAt(0, "TXT\\", "Path not found"),
       "galdern: TXT\\Ranking.Asc (TXT/Ranking.Asc): Too many levels of symbolic links\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BbsDir dir;
    LayOut(dir, {c.folder, "", "Mi BBS"});
    if (std::string_view(c.link) == "USERS.BBS") fs::remove(dir / "users.bbs");
    fs::create_symlink("A", dir / c.link);
    fs::create_symlink(c.link, dir / "A");
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(MaskLocations(run.console), AsShown(c.console));
    EXPECT_EQ(run.errors, c.errors);
  }
}

}  // namespace
}  // namespace galdern::e2e
