/*
 * Pins down the name rules with tables of near misses, where a looser rule would give a different
 * answer, and with separators in awkward places. Comparison and folding come first, then the
 * drive, root and network tests on the same names, then splitting.
 */
#include "base/dos_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace galdern::dos_names {
namespace {

using ::testing::ElementsAre;

// Every class of byte the rules tell apart: the first and last letter of each case, the bytes
// just outside them, a code page letter, the two separators and what is near them.
TEST(DosNamesTest, OnlyAsciiLettersFoldAndBothSeparatorsAreOne) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  // "@" and "`", like "[" and "{", lie 0x20 apart just as "A" and "a" do, so folding by that bit
  // without checking for a letter would wrongly match them. The pairs \xA4 and \xA5, ñ and Ñ, show
  // that code page letters keep their case.
  const Case cases[] = {
      {"A", "a", true},        {"Z", "z", true},
      {"@", "`", false},       {"[", "{", false},
      {"\xA4", "\xA5", false}, {"\x80", "\x87", false},
      {"\\", "/", true},       {"C:\\RA\\", "c:/ra/", true},
      {"TXT", "TXT ", false},  {"ANS", ".ans", false},
      {".ANS", ".ans", true},  {".an\xF3", ".ans", false},
      {"", "", true},          {":", ";", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameDosName(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
  EXPECT_EQ(AsciiLowered("C:\\RA\\MSG\\USERS.BBS\x80\x9A@[`{"),
            "c:\\ra\\msg\\users.bbs\x80\x9A@[`{");
}

TEST(DosNamesTest, DrivesRootsAndNetworkNames) {
  struct Case {
    std::string_view name;
    // The three answers are checked separately for each name: "C:" has a drive but no root, and a
    // root is never found without a drive.
    bool drive, root, network;
  };
  const Case cases[] = {
      {"C:", true, false, false},
      {"z:\\", true, true, false},
      {"E:/BBS", true, true, false},
      {"1:\\", false, false, false},
      {"@:\\", false, false, false},
      {"C\\:", false, false, false},
      {"\\\\server\\share", false, false, true},
      {"//server", false, false, true},
      {"\\/x", false, false, true},
      {"\\x", false, false, false},
      {"", false, false, false},
      {"C", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasDrive(c.name), c.drive) << c.name;
    EXPECT_EQ(IsDriveRoot(c.name), c.root) << c.name;
    EXPECT_EQ(IsNetworkName(c.name), c.network) << c.name;
  }
}

TEST(DosNamesTest, PartsWithAndWithoutTheEmptyOnes) {
  EXPECT_THAT(NonEmptyParts("\\A\\\\B/"), ElementsAre("A", "B"));
  EXPECT_THAT(PartsBetweenSeparators("A\\\\B/"), ElementsAre("A", "", "B", ""));
  // An empty name has one empty part here but none in the next check, where empty parts are
  // dropped.
  EXPECT_THAT(PartsBetweenSeparators(""), ElementsAre(""));
  EXPECT_THAT(NonEmptyParts(""), ElementsAre());
  // The separators are mixed on purpose: the cut comes after the last one of either kind, and that
  // one is kept.
  EXPECT_EQ(DirectoryPart("TXT\\ANSI/Ranking.Asc"), "TXT\\ANSI/");
  EXPECT_EQ(DirectoryPart("TXT\\"), "TXT\\");
  EXPECT_EQ(DirectoryPart("Ranking.Asc"), "");
}

}  // namespace
}  // namespace galdern::dos_names
