#include "input/system_directory.h"

#include <gtest/gtest.h>

namespace galdern {
namespace {

TEST(SystemDirectoryTest, ANameBeneathItIsGivenRelativeToTheCurrentDirectory) {
  struct Case {
    std::string_view systemDir, name, hostName;
  };
  const Case cases[] = {
      {"E:\\BBS\\", "e:\\bbs\\msg\\users.bbs", "msg\\users.bbs"},
      {"E:\\BBS\\", "E:\\BBS\\ANSI\\Ranking.Asc", "ANSI\\Ranking.Asc"},
      {"E:\\BBS\\", "E:\\BBS\\Inicial.Ans", "Inicial.Ans"},
      {"c:/ra/", "C:\\RA\\TXT\\Ranking.Asc", "TXT\\Ranking.Asc"},  // case and "/" as "\"
      {"C:\\RA\\", "c:/Ra/msgbase/users.bbs", "msgbase/users.bbs"},
      {"C:\\RA", "C:\\RA\\users.bbs", "users.bbs"},  // the final separator is implied
      {"C:\\", "C:\\RA\\users.bbs", "RA\\users.bbs"},
      {"z:\\Z\\", "Z:\\z\\users.bbs", "users.bbs"},  // the last letter folds too
      {"a:\\", "A:\\users.bbs", "users.bbs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemDirectory(c.systemDir).LocalName(c.name), c.hostName)
        << c.systemDir << " " << c.name;
  }
}

TEST(SystemDirectoryTest, EveryOtherNameIsGivenAsStored) {
  struct Case {
    std::string_view systemDir, name;
  };
  const Case cases[] = {
      {"E:\\BBS\\", "E:\\BBSX\\users.bbs"},   // the prefix must end at a separator
      {"E:\\BBS", "e:\\bbsusers.bbs"},        // a UserDir without its separator
      {"E:\\BBS\\", "D:\\BBS\\users.bbs"},    // another drive
      {"E:\\BBS\\", "E:\\BB\\users.bbs"},     // a prefix that almost matches
      {"E:\\BBS\\", "E:\\BBS\\"},             // the directory itself names no file
      {"E:\\BBS\\", "E:\\BBS\\\\users.bbs"},  // would climb to the host's root
      {"E:\\BBS\\", "MSG\\users.bbs"},        // already relative
      {"BBS\\", "BBS\\users.bbs"},            // a relative system directory maps nothing
      {"E:BBS\\", "E:BBS\\users.bbs"},        // a drive without its root
      {"E:", "E:users.bbs"},
      {"", "users.bbs"},
      {"", ""},
      {"1:\\", "1:\\users.bbs"},        // no drive letter
      {"\xC7:\\", "\xC7:\\users.bbs"},  // code page letters are no drive letters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemDirectory(c.systemDir).LocalName(c.name), c.name)
        << c.systemDir << " " << c.name;
  }
}

// DOS resolves "." and ".." before anything else: a name that climbs out of the system
// directory is not beneath it, and one that climbs back in is.
TEST(SystemDirectoryTest, DotsAreResolvedAsDosResolvesThem) {
  struct Case {
    std::string_view name, hostName;
  };
  const Case cases[] = {
      {"E:\\BBS\\..\\..\\outside\\Ranking.Asc", "E:\\BBS\\..\\..\\outside\\Ranking.Asc"},
      {"E:\\BBS\\..\\Ranking.Asc", "E:\\BBS\\..\\Ranking.Asc"},  // E:\Ranking.Asc
      {"E:\\..\\BBS\\TXT\\Ranking.Asc", "TXT\\Ranking.Asc"},     // ".." at the root stays
      {"E:\\BBS\\TXT\\..\\MSG\\users.bbs", "MSG\\users.bbs"},    // climbs back in
      {"E:\\BBS\\.\\TXT\\Inicial.Asc", "TXT\\Inicial.Asc"},
      {"e:/bbs/./msg/../msg/users.bbs", "msg\\users.bbs"},
      {"E:\\BBS\\TXT\\..\\..\\BBS\\users.bbs", "users.bbs"},
      {"E:\\BBS\\TXT\\..", "E:\\BBS\\TXT\\.."},  // the directory itself
      {"E:\\BBSX\\..\\BBS\\users.bbs", "users.bbs"},
      {"E:\\BBS\\...\\users.bbs", "...\\users.bbs"},  // no dot part: a name
      {"..\\BBS\\users.bbs", "..\\BBS\\users.bbs"},   // relative: as stored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemDirectory("E:\\BBS\\").LocalName(c.name), c.hostName) << c.name;
  }
}

TEST(SystemDirectoryTest, OnlyAsciiLettersIgnoreCase) {
  // 0x80 and 0x87 are the capital and small c cedilla: different bytes, different names.
  EXPECT_EQ(SystemDirectory("C:\\\x80\\").LocalName("C:\\\x87\\users.bbs"), "C:\\\x87\\users.bbs");
  EXPECT_EQ(SystemDirectory("C:\\\x80\\").LocalName("c:\\\x80\\users.bbs"), "users.bbs");
  // '@' and '`' differ only in the bit that folds letters.
  EXPECT_EQ(SystemDirectory("C:\\@\\").LocalName("C:\\`\\users.bbs"), "C:\\`\\users.bbs");
}

}  // namespace
}  // namespace galdern
