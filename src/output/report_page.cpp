/*
 * Builds the texts a report page is put together from, and writes the page footer to an open
 * channel.
 */
#include "output/report_page.h"

#include <algorithm>

#include "output/field_template.h"
#include "output/text.h"

namespace galdern {

std::string DateStamp(Console& console) {
  std::string date = SystemDateText(console);
  // Positions count from one: the system date has the month at 1, the day at 4 and the year at 7.
  return Joined({MidText(date, 4, 2), "/", MidText(date, 1, 2), "/", MidText(date, 7, 4)});
}

void WritePageFooter(Channels& channels, int number) {
  static const std::string margin = SpaceText(73);
  static const std::string pause = CharText(1);
  channels.WritePlain(number, {margin, "@vyn"}, true);
  channels.WritePlain(number, {" pulse <Enter>... ", pause}, true);
}

namespace {

// Without the cast, a signed char would make bytes from 0x80 up negative, and they would turn into
// spaces too.
char Shown(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c; }

}  // namespace

std::string ShownName(std::string_view name) {
  std::string shown(name);
  std::transform(shown.begin(), shown.end(), shown.begin(), Shown);
  return shown;
}

RankName ShownName(const RankName& name) {
  RankName shown;
  std::transform(name.begin(), name.end(), shown.begin(), Shown);
  return shown;
}

// The length is the sum of widths plus one per width plus one: {3, 4} gives 10.
std::string FramedLine(char left, char fill, std::initializer_list<int> widths, char joint,
                       char right) {
  std::string line(1, left);
  bool first = true;
  for (int width : widths) {
    if (!first) line += joint;
    line += RepeatText(width, fill);
    first = false;
  }
  line += right;
  return line;
}

}  // namespace galdern
