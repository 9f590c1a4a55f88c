// A BBS's folders belong to the BBS account, while the nightly run is often root's. A symbolic
// link met on the way to a file is followed only when it belongs to the run's user or to root, or
// to the owner of what it leads to; another account's link that leads nowhere is not created
// through. Links are given their owner with lchown, so the tests run as root; the account's own
// run is one of the user nobody.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

constexpr uid_t kAccount = 65534;  // nobody, standing for the BBS account
constexpr const char* kAccountName = "nobody";

// The BBS lives in bbs/ (reports in ANSI/, the user file in MSG/); `outside` holds what
// another account's links lead to.
class LinkOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNDER_WINE();
    if (!RunningAsRoot()) GTEST_SKIP() << "giving a link another owner takes root";
    fs::create_directories(bbs / "ANSI");
    fs::create_directories(bbs / "MSG");
    fs::create_directories(twin / "ANSI");
    fs::create_directories(twin / "MSG");
    LayOut(bbs, {"ANSI\\", "MSG\\", "Mi BBS"}, kit::GoldenUsers(), "MSG/USERS.BBS");
    LayOut(twin, {"ANSI\\", "MSG\\", "Mi BBS"}, kit::GoldenUsers(), "MSG/USERS.BBS");
    ASSERT_EQ(RunGaldern(twin).status, 0);
  }

  // A link at name in the BBS to target, owned by owner.
  void Link(const std::string& name, const fs::path& target, uid_t owner) {
    fs::remove_all(bbs / name);
    fs::create_symlink(target, bbs / name);
    ASSERT_EQ(lchown((bbs / name).c_str(), owner, owner), 0);
  }

  // A file outside the BBS with the given bytes, owner and mode.
  fs::path Outside(const std::string& name, std::string_view bytes, uid_t owner, mode_t mode) {
    fs::path file = outside / name;
    kit::WriteFile(file, bytes);
    EXPECT_EQ(chown(file.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(file.c_str(), mode), 0);
    return file;
  }

  BbsDir bbs, twin, outside;
};

std::string Refused(const std::string& name, const std::string& hostName, const char* what) {
  return "galdern: " + name + " (" + hostName + "): " + what + "\n";
}

// The two cases measured at a BBS, and their kin: the run neither writes into root's file nor
// shows the bytes of one only root may read, and fails as for a file it may not open.
TEST_F(LinkOwnerTest, AnotherAccountsLinkToRootsFileIsNotFollowed) {
  const std::string secret = kit::EncodeUserFile({{"Root Only", 999999}});
  const std::string linkToRoot =
      std::string("a link of account ") + kAccountName + " to a file of account root, not followed";
  const std::string users = " ** error: El archivo \"msg\\users.bbs\" no existe.\x07\r\n";
  struct Case {
    const char* situation;
    std::string link;  // in the BBS
    std::string target;
    int status;
    std::string console;
    std::string errors;
  };
  const Case cases[] = {
      {"a report", "ANSI/Ranking.Asc", "root.txt", 2,
       FailedAt(0, "ANSI\\", "Path/File access error"),
       Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc", linkToRoot.c_str())},
      {"the last report", "ANSI/Inicial.Ans", "root.txt", 2,
       FailedAt(3, "ANSI\\", "Path/File access error"),
       Refused("ANSI\\Inicial.Ans", "ANSI/Inicial.Ans", linkToRoot.c_str())},
      {"the user file", "MSG/USERS.BBS", "root.txt", 1, std::string(kOpening) + users,
       Refused("msg\\users.bbs", "MSG/USERS.BBS", linkToRoot.c_str())},
      {"the report folder", "ANSI", "", 2, FailedAt(0, "ANSI\\", "Path/File access error"),
       Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc",
               "ANSI is a link of account nobody to a directory of account root, not followed")},
      {"Config.Ra", "Config.Ra", "root.txt", 2,
       std::string(kOpening) + ReportLine("Path/File access error"),
       "galdern: Config.Ra: " + linkToRoot + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    fs::path target = c.target.empty() ? outside.path() : Outside(c.target, secret, 0, 0600);
    FileState before = StateOf(target);
    Link(c.link, target, kAccount);
    RunResult run = RunGaldern(bbs);
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(c.console)) << WhatHappened(run);
    EXPECT_EQ(run.errors, c.errors) << WhatHappened(run);
    if (!c.target.empty()) {
      EXPECT_TRUE(StateOf(target) == before) << "the run touched root's file";
    }
    for (const char* report : kReports) {
      std::error_code none;
      EXPECT_FALSE(fs::exists(outside / report, none)) << report;
      fs::path written = bbs / "ANSI" / report;
      std::string shown =
          fs::is_regular_file(fs::symlink_status(written)) ? kit::ReadFile(written) : std::string();
      EXPECT_EQ(shown.find("Root Only"), std::string::npos) << "root's bytes in " << report;
    }
    // The BBS as it was, for the next case.
    fs::remove(bbs / c.link);
    if (c.link == "ANSI") fs::create_directory(bbs / "ANSI");
    if (c.link == "MSG/USERS.BBS") {
      kit::WriteFile(bbs / c.link, kit::EncodeUserFile(kit::GoldenUsers()));
    }
    if (c.link == "Config.Ra")
      kit::WriteFile(bbs / c.link, kit::EncodeConfig({"ANSI\\", "MSG\\", "Mi BBS"}));
    for (const char* report : kReports) fs::remove(bbs / "ANSI" / report);
  }
}

// The spelling of a name behind a refused link is never read: root's folder is not listed
// through another account's link to it, so the line names the report as the run was given it.
TEST_F(LinkOwnerTest, NothingBehindARefusedLinkIsListed) {
  fs::path hidden = outside / "hidden";
  fs::create_directory(hidden);
  for (const char* name : {"ranking.asc", "RANKING.ASC"}) kit::WriteFile(hidden / name, "");
  fs::permissions(hidden, fs::perms::owner_all);
  Link("ANSI", hidden, kAccount);
  RunResult run = RunGaldern(bbs);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(
      run.errors,
      Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc",
              "ANSI is a link of account nobody to a directory of account root, not followed"))
      << WhatHappened(run);
}

// The words of a refused second name of a file of root's.
std::string SecondNameRefusal(const std::string& folder) {
  return "a second name of a file of account root, " + folder +
         ", not used (with fs.protected_hardlinks not 1 another account may have made it: set it "
         "to 1, or keep hard-link snapshots out of that folder)";
}

// Where the kernel lets anyone give any file a second name (fs.protected_hardlinks 0), another
// account could name a file of root's, in a folder it may make entries in, as a report, the
// user file or Config.Ra: a regular file only root may read, a FIFO or a device node. Such a
// name is refused as such a link is: nothing is written into the file, none of its bytes reach
// the reports.
TEST_F(LinkOwnerTest, ASecondNameAnotherAccountCouldHaveMadeIsNotUsed) {
  const std::string secret = kit::EncodeUserFile({{"Root Only", 999999}});
  const std::string users = " ** error: El archivo \"msg\\users.bbs\" no existe.\x07\r\n";
  enum Kind { kSecret, kFifo, kDevice };
  struct Case {
    const char* situation;
    mode_t folderMode;
    uid_t folderOwner;
    std::string name;
    Kind kind;
    int status;
    std::string console;
    std::string errors;
  };
  const std::string ofAccount = SecondNameRefusal("in a folder of account nobody");
  const std::string mayWrite = SecondNameRefusal("in a folder other accounts may write");
  const std::string reportFailed = FailedAt(0, "ANSI\\", "Path/File access error");
  const Case cases[] = {
      {"a report in the account's folder", 0755, kAccount, "ANSI/Ranking.Asc", kSecret, 2,
       reportFailed, Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc", ofAccount.c_str())},
      {"a report in a shared folder of root's", 02775, 0, "ANSI/Ranking.Asc", kSecret, 2,
       reportFailed, Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc", mayWrite.c_str())},
      {"a report in a sticky folder", 01777, 0, "ANSI/Ranking.Asc", kSecret, 2, reportFailed,
       Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc", mayWrite.c_str())},
      {"the user file in a shared folder of root's", 02775, 0, "MSG/USERS.BBS", kSecret, 1,
       std::string(kOpening) + users, Refused("msg\\users.bbs", "MSG/USERS.BBS", mayWrite.c_str())},
      {"the user file in the account's folder", 0755, kAccount, "MSG/USERS.BBS", kSecret, 1,
       std::string(kOpening) + users,
       Refused("msg\\users.bbs", "MSG/USERS.BBS", ofAccount.c_str())},
      {"Config.Ra in a folder anyone may write", 0777, 0, "Config.Ra", kSecret, 2,
       std::string(kOpening) + ReportLine("Path/File access error"),
       "galdern: Config.Ra: " + mayWrite + "\n"},
      {"root's FIFO as a report", 0755, kAccount, "ANSI/Ranking.Asc", kFifo, 2, reportFailed,
       Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc", ofAccount.c_str())},
      {"a device node of root's as a report", 02775, 0, "ANSI/Ranking.Asc", kDevice, 2,
       reportFailed, Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc", mayWrite.c_str())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    fs::path folder = bbs / fs::path(c.name).parent_path();
    fs::path target = outside / "root.bin";
    fs::remove(target);
    if (c.kind == kSecret) target = Outside("root.bin", secret, 0, 0600);
    if (c.kind == kFifo) {
      ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    } else if (c.kind == kDevice) {
      ASSERT_EQ(mknod(target.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);  // /dev/full
    }
    FileState before = StateOf(target);
    fs::remove(bbs / c.name);
    fs::create_hard_link(target, bbs / c.name);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    RunResult run = RunGaldern(bbs, {.protectedHardlinks = "0\n"});
    ASSERT_NE(run.status, 125) << "could not set fs.protected_hardlinks for the run"
                               << WhatHappened(run);
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(c.console)) << WhatHappened(run);
    EXPECT_EQ(run.errors, c.errors) << WhatHappened(run);
    EXPECT_TRUE(StateOf(target) == before) << "the run touched root's file";
    // The BBS as it was, for the next case; no report the run wrote holds root's bytes.
    fs::remove(bbs / c.name);
    for (const char* report : kReports) {
      std::string shown = fs::is_regular_file(bbs / "ANSI" / report)
                              ? bbs.Read(std::string("ANSI/") + report)
                              : std::string();
      EXPECT_EQ(shown.find("Root Only"), std::string::npos) << "root's bytes in " << report;
      fs::remove(bbs / "ANSI" / report);
    }
    fs::remove(target);
    ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    if (c.name == "MSG/USERS.BBS") {
      kit::WriteFile(bbs / c.name, kit::EncodeUserFile(kit::GoldenUsers()));
    }
    if (c.name == "Config.Ra") {
      kit::WriteFile(bbs / c.name, kit::EncodeConfig({"ANSI\\", "MSG\\", "Mi BBS"}));
    }
  }
}

// The user file the walk judged is the one read: a second name of root's file that the account
// renames over it while the run is in its open (the probe's, which the scan reads through) is
// met as the file it is, and refused as the user file, and none of its bytes reach the reports.
// The open is held by strace until the rename is done.
TEST_F(LinkOwnerTest, AFileSwappedInAtTheLastOpenIsJudgedAsItself) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  ASSERT_EQ(chown((bbs / "MSG").c_str(), kAccount, kAccount), 0);
  ASSERT_EQ(chmod((bbs / "MSG").c_str(), 0755), 0);
  const std::string open = "\"USERS.BBS\", O_RDONLY|O_NOCTTY|O_NONBLOCK";
  const int last = LastTracedCall(bbs, "openat", open);
  ASSERT_GT(last, 0) << "no last open of USERS.BBS";
  // The first record is the sysop's, which no table ranks.
  fs::path secret =
      Outside("root.bin", kit::EncodeUserFile({{"Root", 1}, {"Root Only", 999999}}), 0, 0600);
  fs::create_hard_link(secret, bbs / "MSG/next.bbs");
  const std::string trace = bbs.path().string() + ".trace";
  RunResult run = RunGaldern(
      bbs, {.shell = Traced("-e trace=openat -e signal=none -e inject=openat:delay_enter=" +
                                std::to_string(UnderQemu() ? 4'000'000 : 1'000'000) +
                                ":when=" + std::to_string(last),
                            trace) +
                     " & " +
                     WaitUntil("tail -n 1 '" + trace + "' 2>/dev/null | grep -F '" + open +
                                   "' | grep -qv ' = '",
                               "the run in its last open of USERS.BBS") +
                     "; mv MSG/next.bbs MSG/USERS.BBS; wait $!",
            .protectedHardlinks = "0\n"});
  fs::remove(trace);
  ASSERT_NE(run.status, 125) << "could not set fs.protected_hardlinks for the run"
                             << WhatHappened(run);
  // Refused, the user file is one the night cannot use, as without the swap.
  EXPECT_EQ(run.status, 1) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(std::string(kOpening) +
                                 " ** error: El archivo \"msg\\users.bbs\" no existe.\x07\r\n"))
      << WhatHappened(run);
  EXPECT_EQ(run.errors, Refused("msg\\users.bbs", "MSG/USERS.BBS",
                                SecondNameRefusal("in a folder of account nobody").c_str()))
      << WhatHappened(run);
  for (const char* report : kReports) {
    if (!fs::exists(bbs / "ANSI" / report)) continue;
    EXPECT_EQ(bbs.Read(std::string("ANSI/") + report).find("Root Only"), std::string::npos)
        << "root's bytes in " << report;
  }
}

// The sysop's own second names are used: a hard-link snapshot of the BBS where the kernel guards
// second names (its value 1), or where only the file's owner could have made them; the BBS
// account's own reports in a run of its own, in the sysop's shared folder, whatever the setting.
// Where the kernel does not guard them, the snapshot's names in the account's folder are refused
// with the way out.
TEST_F(LinkOwnerTest, TheSysopsOwnSecondNamesAreUsed) {
  ASSERT_EQ(chown((bbs / "ANSI").c_str(), kAccount, kAccount), 0);
  ASSERT_EQ(chmod((bbs / "ANSI").c_str(), 0755), 0);
  ASSERT_EQ(RunGaldern(bbs).status, 0);  // the reports are root's, in the account's folder
  for (const char* report : kReports) {
    fs::create_hard_link(bbs / "ANSI" / report, outside / report);  // cp -al of the BBS
  }
  for (const char* setting : {"1\n", "0\n"}) {
    SCOPED_TRACE(setting);
    RunResult run = RunGaldern(bbs, {.protectedHardlinks = setting});
    ASSERT_NE(run.status, 125) << "could not set fs.protected_hardlinks for the run"
                               << WhatHappened(run);
    if (std::string_view(setting) == "1\n") {
      EXPECT_EQ(run.status, 0) << WhatHappened(run);
      EXPECT_EQ(run.errors, "") << WhatHappened(run);
      EXPECT_EQ(bbs.Read("ANSI/Inicial.Asc"), twin.Read("ANSI/Inicial.Asc"));
      continue;
    }
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(run.errors, Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc",
                                  SecondNameRefusal("in a folder of account nobody").c_str()))
        << WhatHappened(run);
  }
  // The account's run, its reports in root's shared folder with second names elsewhere.
  for (const char* report : kReports) {
    fs::remove(bbs / "ANSI" / report);
    fs::remove(outside / report);
  }
  ASSERT_EQ(chown((bbs / "ANSI").c_str(), 0, kAccount), 0);
  ASSERT_EQ(chmod((bbs / "ANSI").c_str(), 02775), 0);
  ASSERT_EQ(RunGaldern(bbs, {.unprivileged = true}).status, 0);
  for (const char* report : kReports) {
    fs::create_hard_link(bbs / "ANSI" / report, outside / report);
  }
  RunResult run = RunGaldern(bbs, {.unprivileged = true, .protectedHardlinks = "0\n"});
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors, "") << WhatHappened(run);
  // A second name of the account's user file in a folder of root's that no one else may write.
  ASSERT_EQ(chmod((bbs / "ANSI").c_str(), 0755), 0);
  ASSERT_EQ(chmod((bbs / "MSG").c_str(), 0755), 0);
  ASSERT_EQ(chown((bbs / "MSG/USERS.BBS").c_str(), kAccount, kAccount), 0);
  fs::create_hard_link(bbs / "MSG/USERS.BBS", outside / "backup.bbs");
  run = RunGaldern(bbs, {.protectedHardlinks = "0\n"});
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors, "") << WhatHappened(run);
}

// The sysop's own links keep working, to a report or to the report folder: root's, and the
// account's to what is its own, whether root runs or the account.
TEST_F(LinkOwnerTest, LinksOfTheRunsUserOfRootOrOfTheTargetsOwnerAreFollowed) {
  fs::permissions(bbs.path(), fs::perms::all);  // the account's run writes its reports there too
  ASSERT_EQ(chown((bbs / "ANSI").c_str(), kAccount, kAccount), 0);
  struct Case {
    const char* situation;
    uid_t linkOwner, targetOwner;
    bool asAccount;
    bool folder;  // the link is ANSI itself, to a folder, instead of ANSI/Ranking.Asc
  };
  const Case cases[] = {
      {"root's link to root's file", 0, 0, false, false},
      {"root's link to the account's file", 0, kAccount, false, false},
      {"root's link to the account's file, the account's run", 0, kAccount, true, false},
      {"the account's link to its own file, root's run", kAccount, kAccount, false, false},
      {"the account's link to its own file, its own run", kAccount, kAccount, true, false},
      {"root's link to the account's folder", 0, kAccount, false, true},
      {"root's link to the account's folder, the account's run", 0, kAccount, true, true},
      {"the account's link to its own folder, its own run", kAccount, kAccount, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    for (const char* report : kReports) fs::remove(bbs / "ANSI" / report);
    fs::path target;
    if (c.folder) {
      target = outside / "web";
      fs::remove_all(target);
      fs::create_directory(target);
      ASSERT_EQ(chown(target.c_str(), c.targetOwner, c.targetOwner), 0);
      Link("ANSI", target, c.linkOwner);
      target /= "Ranking.Asc";
    } else {
      target = Outside("web.txt", "yesterday", c.targetOwner, 0666);
      Link("ANSI/Ranking.Asc", target, c.linkOwner);
    }
    RunResult run = RunGaldern(bbs, {.unprivileged = c.asAccount});
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(run.errors, "") << WhatHappened(run);
    EXPECT_EQ(kit::ReadFile(target), twin.Read("ANSI/Ranking.Asc"));
    EXPECT_TRUE(fs::is_symlink(bbs / (c.folder ? "ANSI" : "ANSI/Ranking.Asc")));
  }
}

// A dangling link is created through only when it is the run's user's or root's.
TEST_F(LinkOwnerTest, AnotherAccountsDanglingLinkIsNotCreatedThrough) {
  for (uid_t owner : {kAccount, uid_t{0}}) {
    SCOPED_TRACE(owner);
    fs::path target = outside / "new.txt";
    fs::remove(target);
    Link("ANSI/Ranking.Asc", target, owner);
    RunResult run = RunGaldern(bbs);
    if (owner == 0) {
      EXPECT_EQ(run.status, 0) << WhatHappened(run);
      EXPECT_EQ(kit::ReadFile(target), twin.Read("ANSI/Ranking.Asc"));
      continue;
    }
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, "ANSI\\", "Path/File access error")))
        << WhatHappened(run);
    EXPECT_EQ(run.errors, Refused("ANSI\\Ranking.Asc", "ANSI/Ranking.Asc",
                                  "a link of account nobody to a file not yet made, not followed"))
        << WhatHappened(run);
    EXPECT_FALSE(fs::exists(target)) << "created through another account's link";
  }
}

}  // namespace
}  // namespace galdern::e2e
