/*
 * Runs WriteCategoryReport over small hand-made rank tables and compares the bytes it writes with
 * exact sizes and exact lines. Each test fills a table through RankUser or leaves it empty, passes
 * it to the fixture's Write with a variant, and cuts the result apart with Pages or SplitLines.
 * Lines are then addressed by number: a page takes 18 of them, so line n of page p, both counted
 * from zero, is at 18 * p + n.
 */
#include "output/category_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace galdern {
namespace {

using kit::CountLines;
using kit::LineCount;
using kit::SplitLines;

// A table whose column c holds c users (c = 1 to 6), or ten in every column.
RankTable TableWithRows(bool full) {
  RankTable table;
  for (Category category : kCategories) {
    int rows = full ? kRankRows : static_cast<int>(category);
    for (int row = 1; row <= rows; ++row) {
      RankedUser user{"User", {}};
      // The values fall from 99, so each new user belongs below the one before. The other five
      // counters stay zero, which must not fill a row in their columns.
      user.counters[IndexOf(category)] = 100 - row;
      RankUser(table, user);
    }
  }
  return table;
}

// Cuts the file before each pageStart byte, which stays at the head of its piece. An empty file
// gives no pieces.
std::vector<std::string> Pages(const std::string& file, char pageStart) {
  std::vector<std::string> pages;
  for (std::size_t at = 0; at < file.size();) {
    // The search starts one past the piece's own first byte; from at itself it would find that
    // byte again and the loop would never advance.
    std::size_t next = file.find(pageStart, at + 1);
    if (next == std::string::npos) next = file.size();
    pages.push_back(file.substr(at, next - at));
    at = next;
  }
  return pages;
}

class CategoryReportTest : public ::testing::Test {
 protected:
  std::string Write(const RankTable& table, ReportVariant variant) {
    return kit::ReportPassBytes(WriteCategoryReport, table, variant);
  }
  kit::CurrentTempDir dir;
};

TEST_F(CategoryReportTest, APlainFileIsSixPagesOf1361BytesWhateverIsFilled) {
  for (bool full : {false, true}) {
    RankTable table = full ? TableWithRows(true) : RankTable{};
    std::string file = Write(table, ReportVariant::kPlain);
    LineCount count = CountLines(file);
    // Each page has 1361 bytes besides its line ends: the form feed, 16 framed lines of 79 (1264),
    // and two footer lines of 77 and 19.
    EXPECT_EQ(count.otherBytes, 8166u);
    EXPECT_EQ(count.lineEnds, 108u);
    EXPECT_EQ(file.find('\x1B'), std::string::npos);
    std::vector<std::string> pages = Pages(file, '\x0C');
    ASSERT_EQ(pages.size(), 6u);
    for (const std::string& page : pages) {
      EXPECT_TRUE(page.starts_with("\x0C \xDA\xC4"));
      EXPECT_TRUE(page.ends_with(" pulse <Enter>... \x01\r\n"));
      // Without its form feed the first line is 79 bytes wide like the other framed ones; with it,
      // it would be 80.
      std::vector<std::string> lines = SplitLines(page.substr(1));
      ASSERT_EQ(lines.size(), 18u);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(lines[i].size(), 79u) << i;
    }
  }
}

// 1387 bytes for a page of empty rows: the Plain page's, 16 for the bold and reset of the title
// line, and 3 more for the cursor home after the erase.
TEST_F(CategoryReportTest, AnAnsiPageGrowsBy16BytesForEveryFilledRow) {
  std::string file = Write(TableWithRows(false), ReportVariant::kAnsi);
  std::vector<std::string> pages = Pages(file, '\x1B');  // split at each "ESC[2J"
  std::vector<std::string> whole;
  // ESC also starts the bold, blink and reset codes, so the pieces are fragments of pages and are
  // joined again here. The first one must be an erase code, because back() on an empty vector is
  // undefined.
  for (const std::string& piece : pages) {
    if (piece.starts_with("\x1B[2J"))
      whole.push_back(piece);
    else
      whole.back() += piece;
  }
  ASSERT_EQ(whole.size(), 6u);
  for (std::size_t page = 0; page < 6; ++page) {
    std::size_t filled = page + 1;
    // Row 1 alone carries the 4-byte blink code, which makes 1387 out of the 1383 of a page
    // without users. Each filled row adds bold and reset twice, around the name and around the
    // ranked number: page 3 has 1387 + 48 = 1435.
    EXPECT_EQ(CountLines(whole[page]).otherBytes, 1387 + 16 * filled) << page;
    EXPECT_EQ(CountLines(whole[page]).lineEnds, 18u);
  }
  LineCount empty = CountLines(Write(RankTable{}, ReportVariant::kAnsi));
  // From the Plain page's 1361, take the form feed off (1360), then add 7 for the erase and home
  // codes and 16 for the title line's codes.
  EXPECT_EQ(empty.otherBytes, 6 * 1383u);
}

TEST_F(CategoryReportTest, RowsShowTheEntryAndHighlightTheRankedColumn) {
  RankTable table;
  RankUser(table, RankedUser{"Ana", {0, 7, -1, 1234567, 1000000, 65535}});
  RankUser(table, RankedUser{"Bea", {0, 3, 0, 0, 0, 0}});
  std::vector<std::string> plain = SplitLines(Write(table, ReportVariant::kPlain));
  // Page 2 (Uploads): lines 6 and 7 of the page are rows 1 and 2; line 8 is empty.
  const std::size_t row1 = 18 + 5;
  // 1234567 has seven digits for a field of six, so it is printed whole behind a percent sign and
  // takes 8 positions. The frame moves right by 2 for each such number instead of a digit being
  // lost.
  EXPECT_EQ(plain[row1], " \xB3 Ana" + std::string(33, ' ') +
                             "\xB3    0\xB3    7\xB3   -1\xB3%1234567\xB3%1000000\xB3 65535\xB3");
  EXPECT_EQ(plain[row1 + 1], " \xB3 Bea" + std::string(33, ' ') +
                                 "\xB3    0\xB3    3\xB3    0\xB3     0\xB3     0\xB3     0\xB3");
  EXPECT_EQ(plain[row1 + 2], " \xB3" + std::string(37, ' ') +
                                 "\xB3     \xB3     \xB3     \xB3      \xB3      \xB3      \xB3");
  std::vector<std::string> ansi = SplitLines(Write(table, ReportVariant::kAnsi));
  // The reset comes after the name's full 35 positions, so 32 spaces stand before it and the
  // column's closing space after it.
  EXPECT_EQ(ansi[row1],
            " \xB3 \x1B[1m\x1B[5mAna" + std::string(32, ' ') +
                "\x1B[0m \xB3    0\xB3\x1B[1m    7\x1B[0m\xB3   -1\xB3%1234567\xB3%1000000\xB3"
                " 65535\xB3");
  EXPECT_EQ(ansi[row1 + 1], " \xB3 \x1B[1mBea" + std::string(32, ' ') +
                                "\x1B[0m \xB3    0\xB3\x1B[1m    3\x1B[0m\xB3    0\xB3     0\xB3"
                                "     0\xB3     0\xB3");
}

TEST_F(CategoryReportTest, ControlBytesOfANameAreWrittenAsSpaces) {
  RankTable table;
  RankUser(table, RankedUser{"\x18rm -rf|\x01\x1B[2J\xA4o\x7F\xFF", {5, 0, 0, 0, 0, 0}});
  std::vector<std::string> lines = SplitLines(Write(table, ReportVariant::kPlain));
  // Replacement is one byte for one byte, so the width holds. The 20 bytes compared are the 3
  // before the name and its 17; 0xA4 and 0xFF pass unchanged, and "[2J" without its ESC is plain
  // text.
  EXPECT_EQ(lines[5].substr(0, 20), " \xB3  rm -rf|  [2J\xA4o \xFF");
  EXPECT_EQ(lines[5].size(), 79u);
}

TEST_F(CategoryReportTest, HeaderLinesOfTheFirstPage) {
  std::vector<std::string> lines = SplitLines(Write(RankTable{}, ReportVariant::kAnsi));
  const std::string h(37, '\xC4');
  EXPECT_EQ(lines[0], "\x1B[2J\x1B[H \xDA" + std::string(76, '\xC4') + "\xBF");
  EXPECT_EQ(lines[1], " \xB3 \xB2\xB2 \x1B[1mRANKING DE LLAMADORES (veces) \x1B[0m" +
                          std::string(27, '\xB2') + " \x1B[1m07/03/2001\x1B[0m \xB2\xB2 \xB3");
  EXPECT_EQ(lines[2], " \xC3" + h +
                          "\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4"
                          "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4"
                          "\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
  EXPECT_EQ(lines[3], " \xB3 Nombre" + std::string(30, ' ') +
                          "\xB3 #ll \xB3 #Up \xB3 #Dn \xB3 K Up \xB3 K Dn \xB3 #Mgs \xB3");
  // The margin, the frame and the 37 positions of the name column come first, so the first divider
  // is at index 39.
  EXPECT_EQ(lines[4][39], '\xC5');  // position 40
  EXPECT_EQ(lines[15], " \xC0" + h +
                           "\xC1\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4"
                           "\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4"
                           "\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(lines[16], std::string(73, ' ') + "@vyn");
  EXPECT_EQ(lines[17], " pulse <Enter>... \x01");
  EXPECT_THAT(lines[19], ::testing::HasSubstr("RANKING DE UPLOADS    (veces) "));
  EXPECT_THAT(lines[18 * 5 + 1], ::testing::HasSubstr("RANKING DE MENSAJES   (veces) "));
}

}  // namespace
}  // namespace galdern
