#include "output/report_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/test_util.h"

namespace galdern {
namespace {

TEST(DateStampTest, DayMonthYear) {
  kit::TestHost host;
  const std::pair<Date, std::string_view> cases[] = {
      {{2001, 3, 7}, "07/03/2001"}, {{2000, 1, 1}, "01/01/2000"}, {{1999, 12, 31}, "31/12/1999"}};
  for (const auto& [date, stamp] : cases) {
    host.console.date = date;
    EXPECT_EQ(DateStamp(host.console), stamp);
  }
}

TEST(WritePageFooterTest, MarkLineAndPauseLine) {
  kit::TestHost host;
  Channels channels(host.files, host.console);
  channels.OpenForOutput("CONS:", kConsoleChannel);
  WritePageFooter(channels, kConsoleChannel);
  EXPECT_EQ(host.console.text, std::string(73, ' ') + "@vyn\r\n pulse <Enter>... \x01\r\n");
}

// Every byte a terminal acts on, the first and the last of the control range and DEL; the bytes
// beside them stay.
TEST(ShownNameTest, ControlBytesAndDeleteBecomeSpacesOthersStay) {
  const std::string stored("a\x00\x01\x18\x1A\x1B\x1F b\x7F\x7E\x80\x20\xFF", 14);
  const std::string shown("a       b \x7E\x80\x20\xFF");
  EXPECT_EQ(ShownName(stored), shown);
  // A ranked name, all 35 bytes of it.
  RankName name;
  name.fill('\x7F');
  std::copy(stored.begin(), stored.end(), name.begin());
  const RankName rankShown = ShownName(name);
  EXPECT_EQ(std::string_view(rankShown.data(), rankShown.size()), shown + std::string(21, ' '));
}

}  // namespace
}  // namespace galdern
