#include "host/console_utf8.h"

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

// A name the system gives (a path, an account) shows as the system spells it: valid UTF-8 as
// it is; a control byte as its picture, any other byte as its value, neither acting.
TEST(SystemTextUtf8Test, ValidUtf8AsItIsEveryOtherByteShownInert) {
  struct Case {
    std::string_view bytes, shown;
  };
  const Case cases[] = {
      {"/srv/bbs", "/srv/bbs"},
      {"/srv/bbs-a\xC3\xB1o", "/srv/bbs-a\u00F1o"},            // two bytes
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\u20AC \U0001F600"},  // three and four
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\uFFFF\U0010FFFF"},    // the last of each length
      {"a\xA4o", "a\\xA4o"},                                   // a code page byte is no UTF-8
      {"\xC3", "\\xC3"},                                       // a sequence cut by the end
      {"\xC3(", "\\xC3("},         // by a byte that does not continue it
      {"\xC0\xAF", "\\xC0\\xAF"},  // an overlong "/"
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80"},
      {"\xFF\xFEok", "\\xFF\\xFEok"},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B"
       "31m"},                                   // the one-code CSI of a terminal
      {"\xC2\x9F\xC2\xA0", "\\xC2\\x9F\u00A0"},  // the last C1 control, the first after
      {std::string_view("\x00\x01\x1B[31m\x1F\x7F", 9), "\u2400\u2401\u241B[31m\u241F\u2421"},
      {"a\rb\nc\x07", "a\u240Db\u240Ac\u2407"},  // no line end, no bell
      {" ~", " ~"},                              // the first and last printable byte
      // The bidirectional controls, which would reorder the line in a log viewer; the marks
      // just outside each range pass.
      {"a\xE2\x80\xAA"
       "b",
       "a\\xE2\\x80\\xAA"
       "b"},  // U+202A, the first embedding
      {"a\xE2\x80\xAE"
       "b",
       "a\\xE2\\x80\\xAE"
       "b"},                                         // U+202E, the last override
      {"\xE2\x80\xA7\xE2\x80\xAF", "\u2027\u202F"},  // U+2027 and U+202F are no controls
      // The line and paragraph separators, the zero-width space and the byte-order mark; the
      // characters beside each pass.
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a\\xE2\\x80\\xA8"
       "b\\xE2\\x80\\xA9"},
      {"\xE2\x80\x8A\xE2\x80\x8B\xE2\x80\x8C", "\u200A\\xE2\\x80\\x8B\u200C"},
      {"\xEF\xBB\xBE\xEF\xBB\xBF\xEF\xBC\x80", "\uFEFE\\xEF\\xBB\\xBF\uFF00"},
      {"\xE2\x81\xA6\xE2\x81\xA9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},  // isolates
      {"\xE2\x81\xA5\xE2\x81\xAA", "\u2065\u206A"},
      {"\xE2\x80\x8E\xE2\x80\x8F", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},  // LRM, RLM
      {"\xE2\x80\x8D\xE2\x80\x90", "\u200D\u2010"},
      {"\xD8\x9C", "\\xD8\\x9C"},  // the Arabic letter mark
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemTextUtf8(c.bytes), c.shown) << c.bytes;
  }
}

}  // namespace
}  // namespace galdern
