#include "output/summary_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace galdern {
namespace {

using kit::CountLines;
using kit::LineCount;
using kit::SplitLines;

class SummaryReportTest : public ::testing::Test {
 protected:
  std::string Write(const RankTable& table, ReportVariant variant, std::string_view bbsName) {
    return kit::ReportPassBytes(WriteSummaryReport, table, variant, bbsName);
  }
  kit::CurrentTempDir dir;
};

RankTable FullTable() {
  RankTable table;
  for (int i = 0; i < 12; ++i) {
    RankUser(table, RankedUser{"Name" + std::to_string(i), {100 - i, 0, 0, 99999 - i, 500 + i, 0}});
  }
  return table;
}

// 1361 plain bytes; the Ansi page holds 1659 when every first place is reached, and 4 fewer for
// each of the three that no user reached, which gets no blink.
TEST_F(SummaryReportTest, OnePageOf1361PlainBytesAnd1659AnsiLessTheUnreachedBlinks) {
  const std::pair<RankTable, std::size_t> tables[] = {{RankTable{}, 1647}, {FullTable(), 1659}};
  for (const auto& [table, ansiBytes] : tables) {
    for (std::string_view name : {"", "Mi BBS", "123456789012345678901234567890"}) {
      std::string written = Write(table, ReportVariant::kPlain, name);
      EXPECT_EQ(written.find('\0'), std::string::npos) << "terminals drop NUL bytes";
      LineCount plain = CountLines(written);
      EXPECT_EQ(plain.otherBytes, 1361u);
      EXPECT_EQ(plain.lineEnds, 18u);
      LineCount ansi = CountLines(Write(table, ReportVariant::kAnsi, name));
      EXPECT_EQ(ansi.otherBytes, ansiBytes);
      EXPECT_EQ(ansi.lineEnds, 18u);
    }
  }
}

TEST_F(SummaryReportTest, TheTitleFillMakesLineTwo79Characters) {
  const std::pair<std::string_view, int> cases[] = {
      {"", 46}, {"Mi BBS", 40}, {"123456789012345678901234567890", 16}};
  for (const auto& [name, shades] : cases) {
    std::vector<std::string> plain = SplitLines(Write(RankTable{}, ReportVariant::kPlain, name));
    EXPECT_EQ(plain[1], "\xB3 \xB2\xB2 Ranking de " + std::string(name) + " " +
                            std::string(static_cast<std::size_t>(shades), '\xB2') +
                            " 07/03/2001 \xB2\xB2 \xB3");
  }
  std::vector<std::string> ansi = SplitLines(Write(RankTable{}, ReportVariant::kAnsi, "Mi BBS"));
  EXPECT_EQ(ansi[1], "\xB3 \xB2\xB2 \x1B[1mRanking de Mi BBS \x1B[0m" + std::string(40, '\xB2') +
                         " \x1B[1m07/03/2001\x1B[0m \xB2\xB2 \xB3");
  EXPECT_EQ(ansi[3],
            "\xB3 \x1B[1mLlamadores\x1B[0m              \xB3 \x1B[1mUploaders\x1B[0m"
            "               \xB3 \x1B[1mDownloaders\x1B[0m             \xB3");
}

TEST_F(SummaryReportTest, RowsShowThreeIndependentColumns) {
  RankTable table;
  RankUser(table, RankedUser{"Ana Lopez de la Fuente", {12, 0, 0, 0, 100000, 0}});
  RankUser(table, RankedUser{"\x01"
                             "Eva\x1B",
                             {3, 0, 0, 77, 2, 0}});
  std::vector<std::string> plain = SplitLines(Write(table, ReportVariant::kPlain, "X"));
  const std::string blank(18, ' ');  // an entry no user reached keeps the frame
  EXPECT_EQ(plain[5], "\xB3 Ana Lopez de la Fu   12 \xB3  Eva" + std::string(14, ' ') +
                          "   77 \xB3 Ana Lopez de la Fu%100000 \xB3");
  EXPECT_EQ(plain[6], "\xB3  Eva" + std::string(14, ' ') + "    3 \xB3 " + blank + "    0 \xB3 " +
                          " Eva" + std::string(14, ' ') + "    2 \xB3");
  EXPECT_EQ(plain[14],
            "\xB3 " + blank + "    0 \xB3 " + blank + "    0 \xB3 " + blank + "    0 \xB3");
  std::vector<std::string> ansi = SplitLines(Write(table, ReportVariant::kAnsi, "X"));
  EXPECT_EQ(ansi[5], "\xB3 \x1B[1m\x1B[5mAna Lopez de la Fu\x1B[0m   12 \xB3 \x1B[1m\x1B[5m Eva" +
                         std::string(14, ' ') +
                         "\x1B[0m   77 \xB3 \x1B[1m\x1B[5mAna Lopez de la Fu"
                         "\x1B[0m%100000 \xB3");
  EXPECT_EQ(ansi[6].substr(0, 9), "\xB3 \x1B[1m Ev");
}

// Blink is drawn as a bright ground by many terminals: a first place that no user reached gets
// none, so that no bar stands over an empty slot; a reached one keeps it.
TEST_F(SummaryReportTest, AnUnreachedFirstPlaceHasNoBlink) {
  RankTable table;
  RankUser(table, RankedUser{"Ana", {12, 0, 0, 0, 7, 0}});
  std::vector<std::string> ansi = SplitLines(Write(table, ReportVariant::kAnsi, "X"));
  const std::string nothing(18, ' ');
  EXPECT_EQ(ansi[5], "\xB3 \x1B[1m\x1B[5mAna" + std::string(15, ' ') + "\x1B[0m   12 \xB3 \x1B[1m" +
                         nothing + "\x1B[0m    0 \xB3 \x1B[1m\x1B[5mAna" + std::string(15, ' ') +
                         "\x1B[0m    7 \xB3");
}

// Each column's first place blinks by its own counter: a top uploader or downloader who never
// called (an account fed by a file-echo robot) blinks, and a top caller who moved no file too.
TEST_F(SummaryReportTest, EachFirstPlaceBlinksByItsOwnColumn) {
  RankTable table;
  RankUser(table, RankedUser{"Ana", {12, 0, 0, 0, 0, 0}});
  RankUser(table, RankedUser{"Eva", {0, 0, 0, 77, 0, 0}});
  RankUser(table, RankedUser{"Luis", {0, 0, 0, 0, 9, 0}});
  std::vector<std::string> ansi = SplitLines(Write(table, ReportVariant::kAnsi, "X"));
  const std::string blink = "\x1B[1m\x1B[5m";
  EXPECT_EQ(ansi[5], "\xB3 " + blink + "Ana" + std::string(15, ' ') + "\x1B[0m   12 \xB3 " + blink +
                         "Eva" + std::string(15, ' ') + "\x1B[0m   77 \xB3 " + blink + "Luis" +
                         std::string(14, ' ') + "\x1B[0m    9 \xB3");
}

// The BBS name goes into the title as the user names do: no byte of it acts on a terminal.
TEST_F(SummaryReportTest, ControlBytesOfTheBbsNameAreWrittenAsSpaces) {
  for (ReportVariant variant : {ReportVariant::kPlain, ReportVariant::kAnsi}) {
    std::vector<std::string> lines =
        SplitLines(Write(RankTable{}, variant, "\x1B[5mLa\x07\x7F\xA4"));
    EXPECT_THAT(lines[1], ::testing::HasSubstr("Ranking de  [5mLa  \xA4 "));
    EXPECT_EQ(lines[1].find('\x7F'), std::string::npos);
  }
}

}  // namespace
}  // namespace galdern
