#include "host/posix_walk.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "host/posix_accounts.h"
#include "testing/child.h"
#include "testing/test_util.h"

namespace galdern {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The walk in a directory of its own. The accounts are roles: "this run" is the account the
// walk is given, "another account" owns what the test makes. As root the test gives its links
// and folders to nobody; as any other user it makes them itself and walks as an account that
// owns nothing, so that the same cases run for every developer and under the emulators.
class WalkTest : public ::testing::Test {
 protected:
  static constexpr uid_t kNobody = 65534;

  // The kernel's guard of second names is off for the walk, whatever this machine's setting.
  WalkTest() : asRoot_(geteuid() == 0), self_{asRoot_ ? 0 : geteuid() + 100000, false} {}

  Walked Open(std::string_view name, int flags = O_RDONLY, bool namesakes = false) {
    return Walk(name, {flags, namesakes}, self_);
  }
  // The errno of what the walk found no file at: ENOENT where nothing is there, as an open by
  // the kernel would say.
  static int ErrorOf(const Walked& walked) {
    return walked.fault == WalkFault::kNone && !walked.present ? ENOENT : walked.error;
  }
  std::string Spelled(std::string_view name) { return Open(name, O_PATH).path; }
  // What the file that name opens holds; the errno's words when it opens none.
  std::string Read(std::string_view name) {
    Walked opened = Open(name);
    if (!opened.file) return std::strerror(ErrorOf(opened));
    char got[64];
    ssize_t length = read(opened.file.get(), got, sizeof got);
    return std::string(got, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
  }

  // Gives what the test made to another account.
  void GiveAway(const fs::path& path) {
    if (asRoot_) {
      ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path;
    }
  }
  std::string Other() const { return AccountName(asRoot_ ? kNobody : geteuid()); }
  void Link(const std::string& text, const fs::path& at) {
    ASSERT_EQ(symlink(text.c_str(), at.c_str()), 0) << at;
    GiveAway(at);
  }

  kit::CurrentTempDir dir;
  bool asRoot_;
  WalkAccount self_;
};

TEST_F(WalkTest, EachPartIsSpelledAsOnTheDiskAndNewNamesKeepTheirs) {
  fs::create_directories("txt/Sub");
  kit::WriteFile("txt/Sub/USERS.BBS", "");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"TXT\\Ranking.Asc", "txt/Ranking.Asc"},
      {"TXT/sub\\users.bbs", "txt/Sub/USERS.BBS"},
      {"txt\\\\SUB\\\\Users.Bbs", "txt/Sub/USERS.BBS"},
      {"missing\\Ranking.Asc", "missing/Ranking.Asc"},
      {"Ranking.Asc", "Ranking.Asc"},
      {".\\TXT\\..\\TXT\\x", "./txt/../txt/x"},
      {"TXT\\", "txt/"},
      {"TXT\\SUB\\", "txt/Sub/"},
      {"missing\\", "missing/"},
      {"", ""},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(Spelled(name), path) << name;
}

TEST_F(WalkTest, AnExactMatchWinsOverOtherSpellingsElseTheFirstInByteOrder) {
  for (const char* name : {"CONFIG.RA", "Config.Ra", "config.ra"}) kit::WriteFile(name, name);
  EXPECT_EQ(Spelled("Config.Ra"), "Config.Ra");
  EXPECT_EQ(Spelled("config.RA"), "CONFIG.RA");
  EXPECT_EQ(Read("config.RA"), "CONFIG.RA") << "the file opened is the one spelled";
}

TEST_F(WalkTest, AbsoluteNamesStartAtTheRoot) {
  fs::create_directory("Out");
  std::string absolute = dir.path().string() + "\\OUT\\Inicial.Asc";
  EXPECT_EQ(Spelled(absolute), dir.path().string() + "/Out/Inicial.Asc");
  EXPECT_EQ(Spelled("/"), "/");
}

// A link's text is the system's: matched exactly, "\" an ordinary byte in it.
TEST_F(WalkTest, ALinksTextIsMatchedExactly) {
  fs::create_directory("Real");
  kit::WriteFile("Real/users.bbs", "");
  GiveAway("Real");
  Link("real", "lower");
  Link("Real", "exact");
  EXPECT_EQ(ErrorOf(Open("lower\\users.bbs")), ENOENT);
  EXPECT_TRUE(Open("EXACT\\USERS.BBS").file);
}

// A link's text is read whole however long it is: one cut at a buffer's end would lead to
// another file, or to none.
TEST_F(WalkTest, ALongLinksTextIsReadWhole) {
  fs::create_directory("Real");
  kit::WriteFile("Real/users.bbs", "the right one");
  kit::WriteFile("Real/users.bb", "cut short");
  for (const char* made : {"Real", "Real/users.bbs", "Real/users.bb"}) GiveAway(made);
  const std::string target = "Real/users.bbs";
  for (std::size_t length : {255u, 256u, 257u, 300u, 600u}) {
    SCOPED_TRACE(length);
    // "././…" and, for an odd rest, one more "/" (an empty part, which a walk skips).
    std::size_t rest = length - target.size();
    std::string text;
    for (std::size_t i = 0; i < rest / 2; ++i) text += "./";
    if (rest % 2 == 1) text += "/";
    text += target;
    ASSERT_EQ(text.size(), length);
    fs::remove("long");
    Link(text, "long");
    EXPECT_EQ(Read("long"), "the right one");
    // Cut one byte short, the text would name the other file.
    EXPECT_EQ(Read(text.substr(0, length - 1)), "cut short");
  }
}

TEST_F(WalkTest, NamesakesAreNamedAsFarAsTheWalkCame) {
  fs::create_directories("msg/Sub");
  fs::create_directory("MSG");
  for (const char* name : {"msg/USERS.BBS", "msg/Users.bbs", "msg/Sub/x"}) kit::WriteFile(name, "");
  Walked opened = Open("Msg\\users.bbs", O_RDONLY, true);
  EXPECT_EQ(ErrorOf(opened), ENOENT);
  EXPECT_EQ(opened.path, "MSG/users.bbs");  // first in byte order: the empty MSG
  ASSERT_EQ(opened.namesakes.size(), 1u);
  EXPECT_EQ(opened.namesakes[0].used, "MSG");
  EXPECT_EQ(opened.namesakes[0].passedOver, std::vector<std::string>{"msg"});
  EXPECT_TRUE(opened.namesakes[0].directory);

  opened = Open("msg\\users.bbs", O_RDONLY, true);
  ASSERT_TRUE(opened.file);
  ASSERT_EQ(opened.namesakes.size(), 2u);
  EXPECT_EQ(opened.namesakes[1].used, "msg/USERS.BBS");
  EXPECT_EQ(opened.namesakes[1].passedOver, std::vector<std::string>{"msg/Users.bbs"});
  EXPECT_FALSE(opened.namesakes[1].directory);
  // Without being asked, the walk lists only where the exact name is missing.
  EXPECT_TRUE(Open("msg\\users.bbs").namesakes.empty());
  // The last part is a directory when the name ends in a separator.
  for (bool separator : {false, true}) {
    opened = Open(separator ? "msg\\" : "msg", O_PATH, true);
    ASSERT_EQ(opened.namesakes.size(), 1u);
    EXPECT_EQ(opened.namesakes[0].directory, separator);
  }
}

// A link that the rule allows (it leads to what its owner owns) is walked through, and the
// folder it leads to is listed like any other.
TEST_F(WalkTest, NamesakesInAFolderReachedThroughAnAllowedLink) {
  fs::create_directory("real");
  GiveAway("real");
  for (const char* name : {"real/RANKING.ASC", "real/ranking.asc"}) {
    kit::WriteFile(name, "");
    GiveAway(name);
  }
  Link("real", "TXT");
  Walked opened = Open("txt\\Ranking.Asc", O_RDONLY, true);
  ASSERT_TRUE(opened.file) << opened.words;
  EXPECT_EQ(opened.path, "TXT/RANKING.ASC");
  ASSERT_EQ(opened.namesakes.size(), 1u);
  EXPECT_EQ(opened.namesakes[0].passedOver, std::vector<std::string>{"TXT/ranking.asc"});
}

// What the link rule refuses, whoever runs the test: each a refusal with its words, and no
// spelling read from behind the refused link.
TEST_F(WalkTest, LinksOfAnotherAccountToWhatItDoesNotOwnAreRefused) {
  struct Case {
    const char* name;
    int flags;
    std::string refusal;
    std::string path;
  };
  Link("/etc/passwd", "pw");
  Link("/etc", "TXT");
  Link("pw", "chain");  // judged against the end of its text: root's file
  Link("nowhere", "dangling");
  const std::string other = Other();
  const Case cases[] = {
      {"pw", O_RDONLY, "a link of account " + other + " to a file of account root, not followed",
       "pw"},
      {"CHAIN", O_RDONLY, "a link of account " + other + " to a file of account root, not followed",
       "chain"},
      {"txt\\PASSWD", O_RDONLY,
       "TXT is a link of account " + other + " to a directory of account root, not followed",
       "TXT/PASSWD"},
      {"dangling", O_WRONLY | O_CREAT,
       "a link of account " + other + " to a file not yet made, not followed", "dangling"},
  };
  for (const Case& c : cases) {
    Walked opened = Open(c.name, c.flags, true);
    EXPECT_FALSE(opened.file) << c.name;
    EXPECT_EQ(ErrorOf(opened), EACCES) << c.name;
    EXPECT_EQ(opened.words, c.refusal) << c.name;
    EXPECT_EQ(opened.path, c.path) << c.name;
    EXPECT_TRUE(opened.namesakes.empty()) << c.name;
  }
  EXPECT_FALSE(fs::exists("nowhere"));
  // The same links are this run's own when the walk is told so.
  if (!asRoot_) {
    EXPECT_TRUE(Walk("pw", {}, ThisAccount()).file);
  }
}

// A chain of a root link: the link of another account before it is judged against the end.
TEST_F(WalkTest, AChainThroughARootLinkIsJudgedAtItsEnd) {
  if (!asRoot_) GTEST_SKIP() << "a link of root's needs root to make";
  ASSERT_EQ(symlink("/etc/passwd", "rootlink"), 0);
  Link("rootlink", "theirs");
  Walked opened = Open("theirs");
  EXPECT_EQ(ErrorOf(opened), EACCES);
  EXPECT_THAT(opened.words, HasSubstr("to a file of account root"));
  EXPECT_TRUE(Open("rootlink").file);
}

TEST_F(WalkTest, LoopsAndLongChainsEndAsTheKernelEndsThem) {
  Link("b", "a");
  Link("a", "b");
  EXPECT_EQ(ErrorOf(Open("a")), ELOOP);
  EXPECT_EQ(ErrorOf(Open("a\\x")), ELOOP);
  kit::WriteFile("end", "");
  GiveAway("end");
  std::string previous = "end";
  for (int i = 1; i <= 41; ++i) {
    std::string name = "l" + std::to_string(i);
    Link(previous, name);
    previous = name;
  }
  EXPECT_TRUE(Open("l40").file);  // forty links, as many as the kernel follows
  EXPECT_EQ(ErrorOf(Open("l41")), ELOOP);
}

TEST_F(WalkTest, DotDotAfterAFollowedLinkIsTheParentOfWhereItLed) {
  fs::create_directories("real/sub");
  kit::WriteFile("real/x", "real");
  kit::WriteFile("x", "here");
  for (const char* name : {"real", "real/sub", "real/x"}) GiveAway(name);
  Link("real/sub", "l");
  EXPECT_EQ(Read("l\\..\\x"), "real");
}

TEST_F(WalkTest, WhatAPartBeforeTheLastIsDecides) {
  kit::WriteFile("file", "");
  fs::create_directory("dir");
  GiveAway("dir");
  Link("dir", "dirlink");
  const std::pair<const char*, int> cases[] = {
      {"file\\x", ENOTDIR},    // a file on the way
      {"file\\", ENOTDIR},     // a file named as a directory
      {"missing\\x", ENOENT},  // nothing there
      {"dirlink\\x", ENOENT},  // through a link to a directory, to nothing
      {"dirlink\\", 0},        // the directory it leads to
  };
  for (const auto& [name, error] : cases) {
    EXPECT_EQ(ErrorOf(Open(name, O_PATH)), error) << name;
  }
  Walked made = Open("dirlink\\new", O_WRONLY | O_CREAT);
  ASSERT_TRUE(made.file) << std::strerror(ErrorOf(made));
  EXPECT_TRUE(made.createdIn);
  EXPECT_TRUE(fs::exists("dir/new"));
}

// The directory that has to be listed to find a part and may not be read: the name is unknown,
// and the walk says which directory it could not list.
TEST_F(WalkTest, ADirectoryThatCannotBeListedFailsTheWalkWhereItMatters) {
  if (asRoot_) GTEST_SKIP() << "root reads every directory";
  fs::create_directory("locked");
  kit::WriteFile("locked/users.bbs", "");
  ASSERT_EQ(chmod("locked", 0111), 0);
  Walked opened = Open("locked\\USERS.BBS");
  EXPECT_EQ(opened.fault, WalkFault::kListing);
  EXPECT_EQ(ErrorOf(opened), EACCES);
  EXPECT_EQ(opened.path, "locked");
  // The exact name needs no listing; asked for namesakes, the walk names none there.
  opened = Open("locked\\users.bbs", O_RDONLY, true);
  EXPECT_TRUE(opened.file);
  EXPECT_TRUE(opened.namesakes.empty());
  chmod("locked", 0755);
}

// Which second names the walk uses: only where no account but root and the file's owner could
// have made the name, or where the kernel lets no account name a file it may not write, or for
// the run's own file in a run that is not root's. Every kind of file but a directory is judged.
TEST(SecondNameRuleTest, ANameIsUsedOnlyWhereNoOtherAccountCouldHaveMadeIt) {
  constexpr uid_t kRoot = 0, kBbs = 1000, kOther = 1001;
  struct Case {
    const char* situation;
    mode_t file;  // kind and mode
    nlink_t names;
    uid_t owner;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t self;
    bool guarded;       // fs.protected_hardlinks 1
    const char* where;  // in the refusal; nullptr: used
  };
  const char* kMayWrite = "in a folder other accounts may write";
  const Case cases[] = {
      {"one name", S_IFREG | 0600, 1, kRoot, kBbs, 0777, kRoot, false, nullptr},
      {"root's file in root's folder", S_IFREG | 0600, 2, kRoot, kRoot, 0755, kRoot, false,
       nullptr},
      {"root's file in root's setgid folder", S_IFREG | 0600, 2, kRoot, kRoot, 02755, kRoot, false,
       nullptr},
      {"the account's file in its folder", S_IFREG | 0644, 2, kBbs, kBbs, 0755, kRoot, false,
       nullptr},
      {"the account's file in root's folder", S_IFREG | 0644, 2, kBbs, kRoot, 0755, kRoot, false,
       nullptr},
      {"root's file in a shared folder", S_IFREG | 0600, 2, kRoot, kRoot, 02775, kRoot, false,
       kMayWrite},
      {"root's file in a folder only others may write", S_IFREG | 0600, 2, kRoot, kRoot, 0757,
       kRoot, false, kMayWrite},
      {"root's file in a sticky folder", S_IFREG | 0600, 2, kRoot, kRoot, 01777, kRoot, false,
       kMayWrite},
      {"root's file in the account's folder", S_IFREG | 0600, 2, kRoot, kBbs, 0755, kRoot, false,
       "in a folder of account"},
      {"root's file in the account's private folder", S_IFREG | 0600, 2, kRoot, kBbs, 0700, kRoot,
       false, "in a folder of account"},
      {"another's file in the account's folder", S_IFREG | 0644, 2, kOther, kBbs, 0755, kRoot,
       false, "in a folder of account"},
      {"the account's file in a shared folder", S_IFREG | 0644, 2, kBbs, kRoot, 02775, kRoot, false,
       kMayWrite},
      {"root's FIFO", S_IFIFO | 0600, 2, kRoot, kBbs, 0755, kRoot, false, "in a folder of account"},
      {"root's block device", S_IFBLK | 0660, 2, kRoot, kRoot, 01777, kRoot, false, kMayWrite},
      {"root's terminal", S_IFCHR | 0620, 2, kRoot, kRoot, 0775, kRoot, false, kMayWrite},
      {"root's socket", S_IFSOCK | 0600, 2, kRoot, kBbs, 0755, kRoot, false,
       "in a folder of account"},
      {"a directory", S_IFDIR | 0755, 2, kRoot, kBbs, 0777, kRoot, false, nullptr},
      {"the run's own file, run as the account", S_IFREG | 0644, 2, kBbs, kRoot, 02775, kBbs, false,
       nullptr},
      {"the account's file, run as another", S_IFREG | 0644, 2, kBbs, kRoot, 02775, kOther, false,
       kMayWrite},
      {"root's file, run as root, in a shared folder", S_IFREG | 0600, 2, kRoot, kRoot, 0777, kRoot,
       false, kMayWrite},
      {"root's file in a shared folder, guarded", S_IFREG | 0600, 2, kRoot, kRoot, 01777, kRoot,
       true, nullptr},
      {"root's FIFO in the account's folder, guarded", S_IFIFO | 0600, 3, kRoot, kBbs, 0755, kRoot,
       true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    struct stat file = {}, folder = {};
    file.st_mode = c.file;
    file.st_nlink = c.names;
    file.st_uid = c.owner;
    folder.st_mode = S_IFDIR | c.folderMode;
    folder.st_uid = c.folderOwner;
    std::string refusal = SecondNameRefusal(file, folder, {c.self, c.guarded});
    if (c.where == nullptr) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_THAT(refusal, ::testing::StartsWith("a second name of a file of account " +
                                               AccountName(c.owner) + ", " + c.where));
    EXPECT_THAT(refusal, HasSubstr("not used (with fs.protected_hardlinks not 1"));
  }
}

// The rule on the disk: a second name in a folder of another account than the file's is
// refused, for a report and for a file that is read; the folder owner's own second names are
// used.
TEST_F(WalkTest, ASecondNameOfAnotherAccountsFileIsRefused) {
  fs::create_directory("txt");
  kit::WriteFile("own", "");
  ASSERT_EQ(link("own", "txt/own"), 0);
  GiveAway("txt");
  GiveAway("own");
  EXPECT_TRUE(Open("txt\\own").file) << std::strerror(ErrorOf(Open("txt\\own")));
  if (asRoot_) {
    kit::WriteFile("secret", "");
    ASSERT_EQ(chmod("secret", 0600), 0);
    ASSERT_EQ(link("secret", "txt/Ranking.Asc"), 0);  // root's file in nobody's folder
  } else if (link("/etc/passwd", "txt/Ranking.Asc") != 0) {
    GTEST_SKIP() << "the kernel lets no one link another's file here";
  }
  for (int flags : {O_WRONLY | O_CREAT, O_RDONLY, O_PATH}) {
    Walked opened = Open("TXT\\RANKING.ASC", flags);
    EXPECT_FALSE(opened.file);
    EXPECT_EQ(ErrorOf(opened), EACCES);
    EXPECT_EQ(opened.words, "a second name of a file of account root, in a folder of account " +
                                Other() +
                                ", not used (with fs.protected_hardlinks not 1 another account "
                                "may have made it: set it to 1, or keep hard-link snapshots out "
                                "of that folder)");
    EXPECT_EQ(opened.path, "txt/Ranking.Asc");
  }
  // The kernel's guard makes the same name one the walk uses.
  EXPECT_TRUE(Walk("TXT\\RANKING.ASC", {O_RDONLY}, {self_.uid, true}).file);
  if (asRoot_) {
    // In root's folder, which other accounts may write until it is closed to them.
    EXPECT_FALSE(Open("secret").file);
    fs::permissions(".", fs::perms::others_write | fs::perms::group_write,
                    fs::perm_options::remove);
    EXPECT_TRUE(Open("secret").file);
    fs::permissions(".", fs::perms::all);
  }
}

// Of the entries a part matches without regard to case, the first in byte order is used, never
// the first the directory lists: a tmpfs lists its newest entry first, so an empty Users.Bbs
// made after USERS.BBS would be ranked.
TEST_F(WalkTest, NamesakesAreTakenInByteOrderNotTheDirectorysOrder) {
  if (!asRoot_) GTEST_SKIP() << "a tmpfs of the test's own takes root";
  std::optional<std::string> said = kit::AnswerInMountNamespace("the walk on a tmpfs", [this] {
    if (mount("galdern-test", ".", "tmpfs", 0, nullptr) != 0 || chdir(".") != 0)
      return std::string();
    // The mount hides what the directory held: go to the new file system.
    if (chdir(fs::current_path().c_str()) != 0) return std::string();
    kit::WriteFile("USERS.BBS", "the users");
    kit::WriteFile("Users.Bbs", "");
    Walked opened = Walk("users.bbs", {O_RDONLY, true}, self_);
    return opened.path +
           (opened.namesakes.empty() ? "" : " over " + opened.namesakes[0].passedOver[0]);
  });
  if (!said) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(*said, "USERS.BBS over Users.Bbs");
}

// A new file the root folder may not take is refused naming that folder, "/", never the current
// folder.
TEST_F(WalkTest, TheRootFolderIsNamedInARefusal) {
  if (!asRoot_) GTEST_SKIP() << "the account nobody is made in a child of root's";
  std::optional<std::string> said = kit::AnswerInMountNamespace("the walk as nobody", [] {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return std::string("no nobody");
    Walked made = Walk("/galdern-walk-test-new", {O_WRONLY | O_CREAT}, {kNobody, false});
    return made.words;
  });
  if (!said) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(*said, std::string(std::strerror(EACCES)) + " (the folder / may not be written)");
  EXPECT_FALSE(fs::exists("/galdern-walk-test-new"));
}

}  // namespace
}  // namespace galdern
