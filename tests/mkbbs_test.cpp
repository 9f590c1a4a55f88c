// galdern-mkbbs, which lays out a sample BBS from readable text: a name that code page 437
// cannot hold is refused whole, never cut short.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

// Runs the layout program through the shell in a test's own directory, then checks its exit
// status, its standard error and what it left under bbs/. Both tests go through MakeBbs and keep
// the BbsDir themselves, so the files can still be read afterwards.
struct MadeBbs {
  int status = -1;
  std::string err;
};

MadeBbs MakeBbs(const BbsDir& dir, const std::string& layout, const std::string& users) {
  dir.Write("layout.txt", layout);
  dir.Write("users.csv", users);
  std::string command = "cd '" + dir.path().string() +
                        "' && '" GALDERN_MKBBS_BINARY "' layout.txt users.csv bbs 2> err.txt";
  int status = std::system(command.c_str());
  // std::system gives a wait status, not an exit code; -1 marks a shell that did not exit
  // normally, which no exit code can equal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("err.txt")};
}

TEST(MkbbsTest, ATextOutsideTheCodePageIsRefusedWhole) {
  SKIP_UNDER_WINE();
  struct Case {
    std::string layout, users, named;
  };
  // One bad character per input file: the euro sign in the layout, the Polish letter in a user's
  // name.
  const Case cases[] = {
      {"BbsName = Pago \u20AC Club\n", "Ana,1,1,1,1,1,1\n", "\"\u20AC\" (U+20AC)"},
      {"BbsName = X\n", "\u0141ukasz,1,1,1,1,1,1\n", "\"\u0141\" (U+0141)"},
  };
  for (const Case& c : cases) {
    BbsDir dir;
    MadeBbs made = MakeBbs(dir, c.layout, c.users);
    EXPECT_EQ(made.status, 1) << c.named;
    EXPECT_THAT(made.err, ::testing::HasSubstr(c.named + " is not in code page 437"));
    EXPECT_FALSE(dir.Has("bbs")) << "nothing is laid out";
  }
}

TEST(MkbbsTest, TextsInTheCodePageAreWrittenAsItsBytes) {
  SKIP_UNDER_WINE();
  BbsDir dir;
  MadeBbs made =
      MakeBbs(dir, "BbsName = La Cueva del Drag\u00F3n\n", "Jos\u00E9 Pe\u00F1a,1,1,1,1,1,1\n");
  ASSERT_EQ(made.status, 0) << made.err;
  std::string config = dir.Read("bbs/Config.Ra");
  // A length byte comes first: 0x13 is 19, one byte per character, where UTF-8 would take 20.
  EXPECT_EQ(config.substr(1258, 20), "\x13La Cueva del Drag\xA2n");
  // The literal is split because \xA4a would be read as one hex escape.
  EXPECT_EQ(dir.Read("bbs/users.bbs").substr(0, 10),
            "\x09Jos\x82 Pe\xA4"
            "a");
}

}  // namespace
}  // namespace galdern::e2e
