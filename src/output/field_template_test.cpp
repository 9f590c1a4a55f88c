/*
 * Checks the rendering of single numbers and texts first, then whole templates, mostly as tables
 * of input and exact expected bytes. The number table walks through the three forms a value can
 * take as it outgrows its field. The template tests follow the scan that keeps at most one field
 * pending, and the last test makes sure a failed write leaves no trace in the text it was appended
 * to.
 */
#include "output/field_template.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/test_util.h"

namespace galdern {
namespace {

TEST(RenderNumberTest, RightAlignedPercentAndScientificForms) {
  struct Case {
    std::int32_t value;
    int width;
    std::string_view written;
  };
  // In width 5, plain digits reach 5 positions, "%" covers 6 to 9, and 10 or more turn scientific
  // with 4 digits kept. 2147483647 keeps 2147 and drops six digits, giving E+06. -999950000 keeps
  // 9999, the next digit 5 rounds it up to 10000, so it becomes 1000 and the exponent goes from 5
  // to 6.
  const Case cases[] = {
      {123, 5, "  123"},
      {0, 5, "    0"},
      {-45, 5, "  -45"},
      {12345, 5, "12345"},
      {-1234, 5, "-1234"},
      {123456, 5, "%123456"},
      {-12345, 5, "%-12345"},
      {999999, 6, "999999"},
      {2147483647, 6, "%2147483647"},
      {2147483647, 5, "% 2147E+06"},
      {1000000000, 5, "% 1000E+06"},
      {-100000000, 5, "%-1000E+05"},
      {-999950000, 5, "%-1000E+06"},
      {-2147483648, 6, "%-21475E+05"},
      // Beyond the examples: the edges of each form.
      {-1, 5, "   -1"},
      {-9999, 5, "-9999"},
      {-99999, 6, "-99999"},
      {100000, 5, "%100000"},
      {999999999, 5, "%999999999"},
      {-99999999, 5, "%-99999999"},
      {-999949999, 5, "%-9999E+05"},
      {999950000, 5, "%999950000"},
      {1999950000, 5, "% 2000E+06"},
      {1234567, 6, "%1234567"},
      {7, 2, " 7"},
      {123456789, 2, "% 1E+08"},
      {2147483647, 24, std::string_view("              2147483647")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderNumber(c.value, c.width), c.written) << c.value << " in " << c.width;
    // RenderedNumberWidth works out the length without rendering, so it is held to the same
    // strings to keep the two in step.
    EXPECT_EQ(RenderedNumberWidth(c.value, c.width), static_cast<int>(c.written.size()))
        << c.value << " in " << c.width;
  }
  EXPECT_EQ(RenderedNumberWidth(123456789, 1), 7);  // "% 1E+08": one digit kept, as for width 2
}

TEST(RenderTextTest, CutOrPaddedEveryByteKept) {
  // Built by count, since a literal would end at its first zero byte.
  const std::string zeros(35, '\0');
  EXPECT_EQ(RenderText("Ana", 6), "Ana   ");
  EXPECT_EQ(RenderText(std::string(35, 'x'), 18), std::string(18, 'x'));
  EXPECT_EQ(RenderText(zeros, 18), std::string(18, '\0'));
  EXPECT_EQ(RenderText("\x1B\xFF\x01", 4), "\x1B\xFF\x01 ");
  EXPECT_EQ(RenderText("", 2), "  ");
}

TEST(RenderFormattedTest, TemplateScan) {
  struct Case {
    std::string_view fieldTemplate;
    std::vector<PrintItem> items;
    std::string_view written;
  };
  // After each item the scan runs on to the next field. With one item, "[##|###]" therefore gets
  // its "|" but not the "]" behind the unfilled field. In "[##]" the scan adds "]" and finds no
  // field, so a second item starts again at "[".
  const Case cases[] = {
      {"\xB3#####\xB3", {7}, "\xB3    7\xB3"},
      {"<\\ \\>", {std::string_view("abcdef")}, "<abc>"},
      {"[##|###]", {1, 2}, "[ 1|  2]"},
      {"[##|###]", {1}, "[ 1|"},                         // fewer items: up to the unfilled field
      {"[##]", {1, 2}, "[ 1][ 2]"},                      // more items: the template starts over
      {"a\\b##", {3}, "a\\b 3"},                         // a lone backslash is literal
      {"\\\\##", {std::string_view("xyz"), 4}, "xy 4"},  // "\\" is a field of two
      {"\x1B[1m####\x1B[0m end", {-12}, "\x1B[1m -12\x1B[0m end"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderFormatted(c.fieldTemplate, c.items), c.written) << c.fieldTemplate;
  }
  // A run of more than 24 "#" is a field of 24 followed by another field.
  const std::vector<PrintItem> ones = {1, 1};
  // The second field has the 13 left over, hence 12 spaces before its digit.
  EXPECT_EQ(RenderFormatted(std::string(37, '#'), ones),
            std::string(23, ' ') + "1" + std::string(12, ' ') + "1");
}

TEST(RenderFormattedTest, MisusesRaise) {
  // No field at all, literal text only, and a backslash that no second one closes after its
  // spaces.
  const std::pair<std::string_view, std::vector<PrintItem>> illegal[] = {
      {"", {1}}, {"no field here", {1}}, {"\\ no end", {std::string_view("x")}}};
  for (const auto& misuse : illegal) {
    EXPECT_EQ(kit::FailureOf([&] { RenderFormatted(misuse.first, misuse.second); }),
              FailureCode::kIllegalFunctionCall)
        << misuse.first;
  }
  const std::pair<std::string_view, std::vector<PrintItem>> mismatched[] = {
      {"###", {std::string_view("x")}}, {"\\ \\", {5}}, {"## \\ \\", {1, 2}}};
  for (const auto& misuse : mismatched) {
    EXPECT_EQ(kit::FailureOf([&] { RenderFormatted(misuse.first, misuse.second); }),
              FailureCode::kTypeMismatch)
        << misuse.first;
    // Appended to a line, a write that raises leaves the line as it was.
    std::string line = "kept";
    // In the last case " 1 " is already appended when the second item turns out to be of the wrong
    // kind, and it must be taken off again.
    EXPECT_EQ(kit::FailureOf([&] { AppendFormatted(line, misuse.first, misuse.second); }),
              FailureCode::kTypeMismatch);
    EXPECT_EQ(line, "kept") << misuse.first;
  }
}

}  // namespace
}  // namespace galdern
