/*
 * Checks the text operations at the edges of their ranges. Ordinary and borderline arguments are
 * compared with exact bytes, arguments just outside a range must raise the illegal function call,
 * and dates are set on a test console and read back as text.
 */
#include "output/text.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/test_util.h"

namespace galdern {
namespace {

TEST(TextTest, Results) {
  EXPECT_EQ(CharText(0), std::string(1, '\0'));
  EXPECT_EQ(CharText(255), "\xFF");
  EXPECT_EQ(RepeatText(3, 196), "\xC4\xC4\xC4");
  EXPECT_EQ(RepeatText(2, 0x141), "AA");  // only the low 8 bits count
  EXPECT_EQ(RepeatText(0, 65), "");
  EXPECT_EQ(SpaceText(4), "    ");
  EXPECT_EQ(MidText("03-07-2001", 4, 2), "07");
  // Ten bytes are asked for where four remain, so the result stops at the text's end.
  EXPECT_EQ(MidText("03-07-2001", 7, 10), "2001");
  EXPECT_EQ(MidText("abc", 4, 1), "");
  // Zero bytes count towards the length like others.
  EXPECT_EQ(TextLength(std::string(5, '\0')), 5);
  EXPECT_EQ(Joined({"ab", "", "cd"}), "abcd");
}

TEST(TextTest, MisusesAreIllegalFunctionCalls) {
  const std::function<void()> misuses[] = {
      [] { CharText(-1); },
      [] { CharText(256); },
      [] { RepeatText(-1, 32); },
      [] { SpaceText(-1); },
      [] { MidText("abc", 0, 1); },
      [] { MidText("abc", 1, -1); },
      [] {
        // Each piece is allowed alone; together they make 32768 bytes, one over the limit.
        Joined({std::string(32767, 'a'), "b"});
      },
  };
  for (const auto& misuse : misuses) {
    EXPECT_EQ(kit::FailureOf(misuse), FailureCode::kIllegalFunctionCall);
  }
}

TEST(TextTest, SystemDateTextIsMonthDayYear) {
  kit::TestHost host;
  // Each piece zero-filled to its width, and wider only where the number needs it.
  const std::pair<Date, std::string_view> cases[] = {{{2001, 3, 7}, "03-07-2001"},
                                                     {{1999, 12, 31}, "12-31-1999"},
                                                     {{999, 10, 9}, "10-09-0999"},
                                                     {{10000, 1, 1}, "01-01-10000"},
                                                     {{-5, 1, 1}, "01-01--005"}};
  for (const auto& [date, text] : cases) {
    // One console serves all the cases, which works because the date is read anew at each call.
    host.console.date = date;
    EXPECT_EQ(SystemDateText(host.console), text) << date.year;
  }
}

}  // namespace
}  // namespace galdern
