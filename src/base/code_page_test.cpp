/*
 * Checks the conversion tables against two independent sources, the system's iconv where present
 * and charts written out by hand, so that a slip in one is caught by the other. Round trips then
 * tie the two directions together, and tables of bad and boundary inputs pin down refusals and the
 * UTF-8 lengths. Where iconv or its converter is missing, that comparison is skipped while the
 * handwritten charts still cover the control pictures and the upper half.
 */
#include "base/code_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define GALDERN_HAVE_ICONV 1
#endif

namespace galdern::code_page {
namespace {

std::string Byte(int code) { return std::string(1, static_cast<char>(code)); }

// The system's own converter, where it has one: a second opinion on the table.
std::optional<std::string> SystemUtf8Of(int code) {
#ifdef GALDERN_HAVE_ICONV
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in = static_cast<char>(code);
  // One character takes at most four bytes in UTF-8, so eight are ample.
  char out[8];
  char* inPtr = &in;
  char* outPtr = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  // Closed before the result is looked at, so the failing path releases the converter too.
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) return std::nullopt;
  // iconv lowers outLeft by what it wrote: for é, 8 - 6 = 2 bytes.
  return std::string(out, sizeof out - outLeft);
#else
  (void)code;
  return std::nullopt;
#endif
}

TEST(CodePageTest, PrintableBytesAgreeWithTheSystemsConverter) {
  // One probe decides for the whole test; without a converter, every comparison below would be
  // made against "none" and fail.
  if (!SystemUtf8Of(0x80)) GTEST_SKIP() << "this system has no code page 437 converter";
  for (int code = 0x20; code <= 0xFF; ++code) {
    if (code == 0x7F) continue;  // a control character to the converter, ⌂ on the screen
    EXPECT_EQ(FromCp437(Byte(code)), SystemUtf8Of(code).value_or("none")) << std::hex << code;
  }
}

TEST(CodePageTest, ControlBytesAsTheScreenShowsThem) {
  std::string controls;
  for (int code = 0; code < 0x20; ++code) controls += Byte(code);
  // The expected text starts with a space because byte 0 shows as a blank.
  EXPECT_EQ(FromCp437(controls), " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(FromCp437("\x7F"), "⌂");
}

TEST(CodePageTest, UpperHalfAsTheCodePageDefinesIt) {
  // The upper half written out row by row, as a printed code chart shows it.
  const char* const rows[] = {"ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",     "áíóúñÑªº¿⌐¬½¼¡«»",
                              "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐", "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",     "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
                              "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"};
  // Row and column give the byte: row 2, column 4 is 0x80 + 32 + 4 = 0xA4, ñ.
  for (int row = 0; row < 8; ++row) {
    std::string bytes;
    for (int column = 0; column < 16; ++column) bytes += Byte(0x80 + 16 * row + column);
    EXPECT_EQ(FromCp437(bytes), rows[row]) << "row " << std::hex << 0x80 + 16 * row;
  }
}

// This also shows that no character stands twice in the upper half: the search returns the first
// match, so a later duplicate would come back as the earlier byte.
TEST(CodePageTest, EveryCharacterOfTheUpperHalfGoesBackToItsByte) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    EXPECT_EQ(ToCp437(FromCp437(Byte(code))), Byte(code)) << std::hex << code;
  }
  std::string ascii;
  // Given straight to ToCp437, not by way of FromCp437, which would turn the control bytes into
  // pictures that ToCp437 refuses.
  for (int code = 0; code < 0x80; ++code) ascii += Byte(code);
  EXPECT_EQ(ToCp437(ascii), ascii);  // control characters included
  // The literal is split after \xA4 because the "a" that follows would otherwise be read as
  // another hex digit of the escape.
  EXPECT_EQ(ToCp437("José Peña ─ 50¢"),
            "Jos\x82 Pe\xA4"
            "a \xC4 50\x9B");
}

TEST(CodePageTest, ATextTheCodePageCannotHoldIsRefusedWhole) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string named;  // what the message names
  };
  const Case cases[] = {
      {"euro", "Pago € Club", "U+20AC"},
      {"a screen picture is no character of a text", "☺", "U+263A"},
      {"a letter outside the code page", "Łódź", "U+0141"},
      {"an emoji", "BBS \xF0\x9F\x98\x80", "U+1F600"},
      {"a lone continuation byte", "a\x80", "not UTF-8"},
      {"a cut sequence at the end", "Jos\xC3", "not UTF-8"},
      {"an overlong slash", "\xC0\xAF", "not UTF-8"},
      {"a surrogate", "\xED\xA0\x80", "not UTF-8"},
      {"a code page byte given as if UTF-8",
       "Pe\xA4"
       "a",
       "not UTF-8"},
  };
  for (const Case& c : cases) {
    try {
      std::string got = ToCp437(c.utf8);
      // Reached only if nothing was thrown, so a conversion that silently drops or replaces a
      // character fails the case.
      ADD_FAILURE() << c.name << ": converted to " << got.size() << " bytes";
    } catch (const std::invalid_argument& refused) {
      EXPECT_NE(std::string(refused.what()).find(c.named), std::string::npos)
          << c.name << ": " << refused.what();
    }
  }
}

TEST(CodePageTest, Utf8OfEveryLength) {
  struct Case {
    char32_t character;
    std::string_view utf8;
  };
  // Covers the changes of length: 0x7F and 0x80 for one to two bytes, 0x7FF and 0x800 for two to
  // three, and 0x10000 as the first that needs four, up to the last character, 0x10FFFF.
  const Case cases[] = {{U'A', "A"},
                        {U'\u007F', "\x7F"},
                        {U'\u0080', "\xC2\x80"},
                        {U'é', "\xC3\xA9"},
                        {U'\u07FF', "\xDF\xBF"},
                        {U'\u0800', "\xE0\xA0\x80"},
                        {U'■', "\xE2\x96\xA0"},
                        {U'\uFFFD', "\xEF\xBF\xBD"},
                        {U'\U00010000', "\xF0\x90\x80\x80"},
                        {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"}};
  for (const Case& c : cases) {
    std::string utf8;
    AppendUtf8(utf8, c.character);
    EXPECT_EQ(utf8, c.utf8) << static_cast<unsigned>(c.character);
  }
}

}  // namespace
}  // namespace galdern::code_page
