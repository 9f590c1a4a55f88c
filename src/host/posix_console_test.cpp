#include "host/posix_console.h"

#include <gtest/gtest.h>

namespace galdern {
namespace {

TEST(ConsoleUtf8Test, EachByteAsItsCodePageCharacter) {
  struct Case {
    std::string_view bytes, utf8;
  };
  const Case cases[] = {
      {" ~AZaz09", " ~AZaz09"},  // printable ASCII as it is
      {"\r\n", "\r\n"},          // the line end
      {" \xFE Generando... ", " \u25A0 Generando... "},
      {"m\xA0s", "m\u00E1s"},  // á
      {"\x80\x9A\xA5\xB0\xB3\xC4\xDA\xE1\xFD",
       "\u00C7\u00DC\u00D1\u2591\u2502\u2500\u250C\u00DF\u00B2"},
      {"x\xFFy", "x\u00A0y"},  // the channel keeps 0xFF from the console; here it is a character
      {std::string_view("\x00\x01\x1B\x1F\x7F", 5), " \u263A\u2190\u25BC\u2302"},
      {"[\x1B[2J]", "[\u2190[2J]"},              // no escape sequence gets through
      {"a\rb\nc\x0C", "a\u266Ab\u25D9c\u2640"},  // a CR or LF alone is no line end
      {"\r\r\n", "\u266A\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleUtf8(c.bytes, false), c.utf8);
    EXPECT_EQ(ConsoleUtf8(c.bytes, true), c.utf8);
  }
}

TEST(ConsoleUtf8Test, TheBellRingsOnlyOnATerminal) {
  EXPECT_EQ(ConsoleUtf8(" no existe.\x07\r\n", true), " no existe.\a\r\n");
  EXPECT_EQ(ConsoleUtf8(" no existe.\x07\r\n", false), " no existe.\r\n");
}

TEST(ConsoleUtf8Test, EveryByteGivesPrintableUtf8) {
  for (int code = 0; code < 256; ++code) {
    std::string utf8 = ConsoleUtf8(std::string(1, static_cast<char>(code)), false);
    if (code == 0x07) {
      EXPECT_EQ(utf8, "") << code;
      continue;
    }
    ASSERT_FALSE(utf8.empty()) << code;
    unsigned char lead = static_cast<unsigned char>(utf8[0]);
    EXPECT_TRUE(lead >= 0x20 && lead != 0x7F) << code;  // no control character
  }
}

}  // namespace
}  // namespace galdern
