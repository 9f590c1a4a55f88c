// The walk to each file as the system sees it, through strace: the calls it makes decide what
// the kernel does on the way (an automount point is mounted only by a lookup that wants a
// directory or opens).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

// The steps of the run's walks, as strace shows them: each O_PATH open of a part and each look
// at a name's last entry (a stat that follows no link), with the name and the call's flags.
std::vector<std::pair<std::string, std::string>> WalkSteps(const std::string& trace) {
  std::vector<std::pair<std::string, std::string>> steps;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    bool open = line.starts_with("openat(") && line.find("O_PATH") != std::string::npos;
    // newfstatat here, statx or fstatat64 where a 32-bit C library or an emulator asks.
    std::size_t call = line.find('(');
    bool look = call != std::string::npos &&
                line.substr(0, call).find("stat") != std::string::npos &&
                line.find("AT_SYMLINK_NOFOLLOW") != std::string::npos;
    if (!open && !look) continue;
    std::size_t first = line.find('"'), second = line.find('"', first + 1);
    std::size_t end = line.rfind(')');
    if (first == std::string::npos || second == std::string::npos || end < second) continue;
    std::size_t flags = open ? second + 3 : line.rfind(", ", end) + 2;
    steps.emplace_back(line.substr(first + 1, second - first - 1), line.substr(flags, end - flags));
  }
  return steps;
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
  RunResult run =
      RunGaldern(dir, {.shell = Traced("-e trace=openat,%%stat -e signal=none", trace)});
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  std::set<std::string> directories = {"Web", "Txt", "Msg", "web", "TXT", "MSG"};
  for (const fs::path& part : dir.path()) {
    if (part != "/") directories.insert(part.string());
  }
  std::set<std::string> seen;
  for (const auto& [name, flags] : WalkSteps(kit::ReadFile(trace))) {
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

// A folder on the way reached through a link (TXT -> WebDir, the share's mount point) is asked
// for as a directory too, wherever the link's text names it: the last part of a link's text is
// the last of the whole name only where the link itself is.
TEST(WalkCallsTest, AFolderALinkLeadsToOnTheWayIsAskedForAsADirectory) {
  SKIP_UNDER_WINE();
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  BbsDir dir;
  fs::create_directories(dir / "srv/WebDir");
  fs::create_directories(dir / "MsgBase");
  fs::create_symlink("srv/WebDir", dir / "TXT");
  fs::create_symlink("Hop", dir / "MSG");  // a chain: MSG -> Hop -> MsgBase
  fs::create_symlink("MsgBase", dir / "Hop");
  LayOut(dir, {"TXT\\", "MSG\\", "Mi BBS"}, kit::GoldenUsers(), "MsgBase/users.bbs");
  const std::string trace = dir.path().string() + ".trace";
  RunResult run = RunGaldern(dir, {.shell = Traced("-e trace=openat -e signal=none", trace)});
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  std::set<std::string> seen;
  for (const auto& [name, flags] : WalkSteps(kit::ReadFile(trace))) {
    if (name == "WebDir" || name == "MsgBase") {
      seen.insert(name);
      EXPECT_THAT(flags, ::testing::HasSubstr("O_DIRECTORY")) << name;
    }
  }
  fs::remove(trace);
  for (const char* name : {"WebDir", "MsgBase"}) {
    EXPECT_TRUE(seen.contains(name)) << name << " was never walked to";
  }
  EXPECT_TRUE(dir.Has("srv/WebDir/Ranking.Asc"));
}

// How many times the run listed each folder, from a trace with the descriptors' paths (-y): a
// listing opens the folder for reading (".", not O_PATH) and reads it to its end. The folders
// are named relative to dir.
std::map<std::string, int> Listings(const std::string& trace, const fs::path& dir) {
  std::map<std::string, int> listed;
  std::istringstream lines(trace);
  const std::string root = dir.string();
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("openat(") || line.find("\".\"") == std::string::npos ||
        line.find("O_DIRECTORY") == std::string::npos || line.find("O_PATH") != std::string::npos) {
      continue;
    }
    std::size_t open = line.rfind('<'), close = line.rfind('>');
    if (open == std::string::npos || close < open || line.find(") = ") > open) continue;
    std::string folder = line.substr(open + 1, close - open - 1);
    if (folder.starts_with(root))
      folder = folder.size() == root.size() ? "." : folder.substr(root.size() + 1);
    ++listed[folder];
  }
  return listed;
}

// A folder is listed only where a name needs it: a reading walk lists each folder on its way
// once, to name the namesakes there (Config.Ra, the user file's presence probe, the way to the
// reports), and any walk lists the folder of a part that is not there as spelled. A report,
// there as spelled, lists nothing, and the user file is read through the probe's open, with no
// walk of its own.
TEST(WalkCallsTest, AFolderIsListedOnlyWhereANameNeedsIt) {
  SKIP_UNDER_WINE();
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  struct Case {
    const char* situation;
    const char* configName;
    const char* usersFile;  // on disk
    const char* reports;    // the report folder on disk, for the OutputDir TXT
    std::map<std::string, int> listed;
  };
  const Case cases[] = {
      {"every name as spelled", "Config.Ra", "msg/users.bbs", "TXT", {{".", 3}, {"msg", 1}}},
      {"every name in capitals", "CONFIG.RA", "MSG/USERS.BBS", "txt", {{".", 7}, {"MSG", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    BbsDir dir;
    fs::create_directories(dir / fs::path(c.usersFile).parent_path());
    fs::create_directory(dir / c.reports);
    LayOut(dir, {"TXT\\", "MSG\\", "Mi BBS"}, kit::GoldenUsers(), c.usersFile);
    if (std::string_view(c.configName) != "Config.Ra")
      fs::rename(dir / "Config.Ra", dir / c.configName);
    ASSERT_EQ(RunGaldern(dir).status, 0);  // the reports there, as spelled
    const std::string trace = dir.path().string() + ".trace";
    RunResult run = RunGaldern(dir, {.shell = Traced("-y -e trace=openat -e signal=none", trace)});
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(Listings(kit::ReadFile(trace), dir.path()), c.listed);
    fs::remove(trace);
  }
}

// The last open of a file the walk checked is refused with ELOOP, as when a link was swapped in
// for it at that moment, or ENOENT, as when it was replaced: the walk is made again, and the
// night is complete. EAGAIN there is a file server's lease being given back: asked again, and
// the night is complete too. The call is
// found in a first traced run, and refused in a second.
TEST(WalkCallsTest, ALinkSwappedInAtTheLastOpenIsWalkedAgain) {
  SKIP_UNDER_WINE();
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  struct Case {
    const char* file;
    const char* flags;  // of its last open
  };
  for (const Case& c : {Case{"Ranking.Asc", "O_WRONLY|O_NOCTTY"},
                        Case{"users.bbs", "O_RDONLY|O_NOCTTY|O_NONBLOCK"}}) {
    SCOPED_TRACE(c.file);
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    ASSERT_EQ(RunGaldern(dir).status, 0);  // the reports there: the same calls each run
    const int last = LastTracedCall(dir, "openat", std::string("\"") + c.file + "\", " + c.flags);
    ASSERT_GT(last, 0) << "no last open of " << c.file;
    for (const char* error : {"ELOOP", "ENOENT", "EAGAIN"}) {
      SCOPED_TRACE(error);
      RunResult run = RunGaldern(
          dir, {.shell = Traced("-e trace=openat -e signal=none -e inject=openat:error=" +
                                std::string(error) + ":when=" + std::to_string(last))});
      EXPECT_EQ(run.status, 0) << WhatHappened(run);
      EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
      EXPECT_EQ(run.errors, "") << WhatHappened(run);
    }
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
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(c.console)) << WhatHappened(run);
    EXPECT_EQ(run.errors, c.errors) << WhatHappened(run);
  }
}

// A link in the root directory with a relative target (/bbs -> srv/bbs), as a sysop makes one to
// keep a short path, is read from the root, not from the directory the run started in: a BBS
// reached through it, with absolute paths in Config.Ra, gets its night. The root is a tmpfs of a
// mount namespace of the test's own, with the system's folders bound in, and the run is
// chrooted into it.
TEST(WalkRootTest, ARelativeLinkInTheRootLeadsFromTheRoot) {
  SKIP_UNDER_WINE();
  if (!RunningAsRoot() || std::system("unshare -m true 2>/dev/null") != 0 ||
      std::system("command -v chroot >/dev/null") != 0) {
    GTEST_SKIP() << "needs root, mount namespaces and chroot";
  }
  BbsDir dir;
  LayOut(dir, {"/bbs/TXT/", "/bbs/", "Mi BBS"});
  BbsDir twin;
  fs::create_directory(twin / "TXT");
  LayOut(twin, {"TXT\\", "", "Mi BBS"});
  ASSERT_EQ(RunGaldern(twin).status, 0);
  // The program copied into the new root, started by its emulator (qemu-user, found in the
  // bound /usr) where it has one.
  std::vector<std::string> command = ProgramCommand();
  const std::string program = command.back();
  command.back() = "/program/galdern";
  std::string started;
  for (const std::string& word : command) started += (started.empty() ? "" : " ") + word;
  const std::string script =
      "mkdir root && mount -t tmpfs galdern-root root || exit 99; "
      "for d in bin sbin lib lib32 lib64 libx32 usr etc dev proc; do "
      "  if [ -L /$d ]; then cp -P /$d root/$d || exit 99; "
      "  elif [ -d /$d ]; then mkdir root/$d && mount --rbind /$d root/$d || exit 99; fi; "
      "done; "
      "mkdir -p root/srv/bbs/TXT root/program && cp Config.Ra users.bbs root/srv/bbs/ && "
      "ln -s srv/bbs root/bbs || exit 99; "
      "cp \"" +
      program +
      "\" root/program/galdern || exit 99; "
      "chroot root /bin/sh -c \"cd /bbs && exec " +
      started +
      "\"; status=$?; "
      "mkdir reports && cp root/srv/bbs/TXT/* reports/; exit $status";
  RunResult run = RunGaldern(dir, {.shell = InMountNamespace(script)});
  ASSERT_NE(run.status, 99) << WhatHappened(run);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("/bbs/TXT/"))) << WhatHappened(run);
  for (const char* report : kReports) {
    EXPECT_EQ(dir.Read(std::string("reports/") + report), twin.Read(std::string("TXT/") + report))
        << report;
  }
}

}  // namespace
}  // namespace galdern::e2e
