/*
 * Pins the exact bytes of both report styles, since the page writers insert these strings
 * unchanged.
 */
#include "output/report_style.h"

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace galdern {
namespace {

TEST(SelectReportStyleTest, PlainIsAFormFeedAnsiEscapeSequences) {
  ReportStyle plain = SelectReportStyle(ReportVariant::kPlain);
  // The joined string is empty only if all three are, so one check covers them.
  EXPECT_EQ(plain.bold + plain.reset + plain.blink, "");
  EXPECT_EQ(plain.pageStart, "\x0C");
  ReportStyle ansi = SelectReportStyle(ReportVariant::kAnsi);
  EXPECT_EQ(ansi.bold, "\x1B[1m");
  EXPECT_EQ(ansi.reset, "\x1B[0m");
  EXPECT_EQ(ansi.blink, "\x1B[5m");
  EXPECT_EQ(ansi.pageStart, "\x1B[2J\x1B[H");  // erase the display, then the cursor home
}

}  // namespace
}  // namespace galdern
