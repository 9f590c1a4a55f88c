#include "input/counted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace galdern {
namespace {

TEST(CountedTextTest, TakesCountBytesCutToTheField) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {""s, ""s},
      {"\x00TEXT"s, ""s},
      {"\x03"
       "ABCDEF"s,
       "ABC"s},
      {"\x04"
       "AB \x00XY"s,
       "AB \x00"s},  // trailing space and 0 byte are part of the text
      {"\x06"
       "ABC"s,
       "ABC"s},  // count above the room: all bytes after it
      {"\xFF"
       "AB"s,
       "AB"s},
      {"\x01"s, ""s},
  };
  for (const auto& [field, text] : cases) EXPECT_EQ(CountedText(field), text);
}

}  // namespace
}  // namespace galdern
