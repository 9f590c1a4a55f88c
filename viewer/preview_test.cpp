#include "viewer/preview.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace galdern::preview {
namespace {

std::string Rule() {
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "\u2550";
  return rule;
}

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(GALDERN_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::size_t Count(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != text.npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// The reports as the program writes them: every sequence of an ANSI page (its start, clear and
// cursor home, among them) acts as on a caller's terminal, none shows as text, and an ANSI
// page wraps exactly where its plain twin does (the golden users' counters too wide for their
// columns), not at its page start.
TEST(PreviewTest, TheReportsShowAsACallersTerminalShowsThem) {
  for (std::string report : {"Ranking", "Inicial"}) {
    SCOPED_TRACE(report);
    std::string plain = Golden(report + ".Asc"), ansi = Golden(report + ".Ans");
    ASSERT_FALSE(plain.empty());
    std::string plainShown = ToTerminal(plain, Variant::kPlain);
    std::string ansiShown = ToTerminal(ansi, Variant::kAnsi);
    std::string ansiHtml = ToHtml(ansi, Variant::kAnsi, report + ".Ans");
    EXPECT_EQ(Count(ansiShown, "␛"), 0u) << "an escape shown as text";
    EXPECT_EQ(Count(ansiHtml, "␛"), 0u) << "an escape shown as text";
    EXPECT_EQ(Count(ansiShown, Rule()), Count(plainShown, Rule())) << "pages";
    EXPECT_EQ(Count(ansiShown, "\n\x1B[7m"), Count(plainShown, "\n\x1B[7m")) << "wraps";
    EXPECT_EQ(Count(ansiHtml, "class=\"w"), Count(ToHtml(plain, Variant::kPlain, "x"), "class=\"w"))
        << "wraps";
  }
}

TEST(PreviewTest, TheCursorHomeOfAPageStartShowsNothing) {
  EXPECT_EQ(ToTerminal("\x1B[2J\x1B[H\xDA\xBF\r\n", Variant::kAnsi), Rule() + "\n┌┐\n\x1B[0m");
  EXPECT_EQ(ToTerminal("a\x1B[H", Variant::kAnsi), "a\x1B[0m") << "at the end of the file";
  EXPECT_EQ(ToTerminal("\x1B[2H", Variant::kAnsi), "␛[2H\x1B[0m") << "a row is no home";
}

TEST(PreviewTest, VariantByExtension) {
  EXPECT_EQ(VariantOf("Ranking.Ans"), Variant::kAnsi);
  EXPECT_EQ(VariantOf("INICIAL.ANS"), Variant::kAnsi);
  EXPECT_EQ(VariantOf("Ranking.Asc"), Variant::kPlain);
  EXPECT_EQ(VariantOf("x"), Variant::kPlain);
}

TEST(PreviewTest, APlainPageOnATerminal) {
  std::string page = std::string("\x0C\xDA\xC4\xBF\r\n\xB3 Jos\x82\x00\x00 \xB2\xB3\r\n", 19) +
                     " pulse <Enter>... \x01\r\n";
  EXPECT_EQ(ToTerminal(page, Variant::kPlain),
            Rule() + "\n┌─┐\n│ José   ▓│\n pulse <Enter>... ⏎\n");
}

TEST(PreviewTest, AnAnsiPageKeepsBoldAndBlinkAndNothingElseRaw) {
  std::string page = "\x1B[2J\xDA\xBF\r\n\x1B[1m\x1B[5mAna\x1B[0m 7\x1B[31m\x18\r\n";
  EXPECT_EQ(ToTerminal(page, Variant::kAnsi),
            Rule() + "\n┌┐\n\x1B[0m\x1B[1m\x1B[0m\x1B[1m\x1B[5mAna\x1B[0m 7␛[31m␘\n\x1B[0m");
  EXPECT_EQ(ToTerminal("\x1B[1mx", Variant::kPlain), "␛[1mx");
}

TEST(PreviewTest, AnHtmlPage) {
  std::string page = "\x1B[2J\xDA\r\n\x1B[1m<A&B>\x1B[5m!\x1B[0m \x01\r\n";
  std::string html = ToHtml(page, Variant::kAnsi, "Ranking.Ans");
  EXPECT_NE(html.find("<title>Ranking.Ans</title>"), std::string::npos);
  EXPECT_NE(html.find("<pre>┌\n<span class=\"b\">&lt;A&amp;B&gt;</span>"
                      "<span class=\"b k\">!</span> <span class=\"pause\""),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("\x1B"), std::string::npos);
  EXPECT_EQ(html.find("<hr>"), std::string::npos) << "no rule before the first page";
  std::string twoPages = ToHtml(
      "\x0C"
      "a\r\n\x0C"
      "b\r\n",
      Variant::kPlain, "x");
  EXPECT_NE(twoPages.find("<pre>a\n</pre>\n<hr>\n<pre>b\n</pre>"), std::string::npos) << twoPages;
}

// Every byte of a plain file, row by row as a code chart prints them, against the characters a
// reader checks: control bytes as control pictures, the rest as code page 437 defines them.
// (0x01, the pause code, and 0x0C, the page break, are shown apart.)
TEST(PreviewTest, EveryByteAsTheSysopSeesIt) {
  const char* const rows[] = {
      " ␂␃␄␅␆␇␈␉␊␋␍␎␏",  // 0x00 shows blank
      "␐␑␒␓␔␕␖␗␘␙␚␛␜␝␞␟",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",      "@ABCDEFGHIJKLMNO",
      "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~␡",      "ÇüéâäàåçêëèïîìÄÅ",
      "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
      "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
  };
  std::string bytes, shown;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      int code = 16 * row + column;
      if (code != 0x01 && code != 0x0C) bytes += static_cast<char>(code);
    }
    bytes += "\r\n";
    shown += std::string(rows[row]) + "\n";
  }
  EXPECT_EQ(ToTerminal(bytes, Variant::kPlain), shown);
  EXPECT_EQ(ToTerminal("Del\x7F"
                       "Boy\r\n",
                       Variant::kAnsi),
            "Del␡Boy\n\x1B[0m");
}

// A caller's terminal has 80 columns: what goes past them lands on the next line, and the
// preview shows it there, marked, instead of on one long line.
TEST(PreviewTest, ALineWiderThanTheCallersTerminalWrapsAndIsMarked) {
  const std::string eighty(80, 'x');
  struct Case {
    const char* shape;
    std::string bytes;
    Variant variant;
    std::string terminal;
  };
  const Case cases[] = {
      {"79 columns", std::string(79, 'x') + "\r\n", Variant::kPlain, std::string(79, 'x') + "\n"},
      {"exactly 80: the cursor waits in the last column", eighty + "\r\n", Variant::kPlain,
       eighty + "\n"},
      {"81", eighty + "y\r\n", Variant::kPlain, eighty + "\n\x1B[7my\x1B[0m\n"},
      {"161: two wraps", eighty + eighty + "z\r\n", Variant::kPlain,
       eighty + "\n\x1B[7m" + eighty + "\nz\x1B[0m\n"},
      {"style strings take no column", "\x1B[1m" + eighty + "\x1B[0m\xB3\r\n", Variant::kAnsi,
       "\x1B[0m\x1B[1m" + eighty + "\x1B[0m\n\x1B[7m\u2502\x1B[27m\n\x1B[0m"},
      {"a page break starts a new line", eighty + "\x0C" + "y\r\n", Variant::kPlain,
       eighty + "\n" + Rule() + "\ny\n"},
      {"a cursor home after text starts the count again",
       std::string(50, 'x') + "\x1B[H" + std::string(50, 'y') + "\r\n", Variant::kAnsi,
       std::string(50, 'x') + std::string(50, 'y') + "\n\x1B[0m"},
      {"a style change past the last column keeps the mark", eighty + "y\x1B[1mz\r\n",
       Variant::kAnsi, eighty + "\n\x1B[7my\x1B[0m\x1B[1m\x1B[7mz\x1B[27m\n\x1B[0m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToTerminal(c.bytes, c.variant), c.terminal) << c.shape;
  }
  std::string html = ToHtml(eighty + "yz\r\nok\r\n", Variant::kPlain, "x");
  EXPECT_NE(html.find(eighty + "\n<span class=\"w\""), std::string::npos) << html;
  EXPECT_NE(html.find(">yz</span>\nok\n"), std::string::npos) << html;
  std::string bold = ToHtml("\x1B[1m" + eighty + "y\x1B[0m\r\n", Variant::kAnsi, "x");
  EXPECT_NE(bold.find(eighty + "</span>\n<span class=\"b w\""), std::string::npos) << bold;
  // Bold that runs on past a wrapped line is still bold on the next line, and unmarked there.
  std::string on = ToHtml("\x1B[1m" + eighty + "y\r\nnext\x1B[0m\r\n", Variant::kAnsi, "x");
  EXPECT_NE(on.find("y</span>\n<span class=\"b\">next</span>"), std::string::npos) << on;
}

// A console that cannot act on escape sequences gets the text without them, never an ESC.
TEST(WithoutEscapesTest, EverySequenceGoesAndNothingElse) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\x1B[0m\x1B[1m\x1B[5mJos\xC3\xA9", "Jos\xC3\xA9"},
      {"a\x1B[2J\x1B[Hb", "ab"},
      {"\x1B[27m\n", "\n"},
      {"\x1B[1;33;40mX", "X"},  // parameters, up to the final byte
      {"\x1B", "\x1B"},         // no sequence begun: kept (ToTerminal never ends so)
      {"\x1Bx", "\x1Bx"},
      {"\x1B[", ""},  // cut short at the end
      {"[0m", "[0m"},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(WithoutEscapes(text), plain);
}

}  // namespace
}  // namespace galdern::preview
