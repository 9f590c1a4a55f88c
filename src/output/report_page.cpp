#include "output/report_page.h"

#include "output/field_template.h"
#include "output/text.h"

namespace galdern {

std::string DateStamp(Console& console) {
  std::string date = SystemDateText(console);
  return Joined({MidText(date, 4, 2), "/", MidText(date, 1, 2), "/", MidText(date, 7, 4)});
}

void WritePageFooter(Channels& channels, int number) {
  channels.WritePlain(number, {SpaceText(73), "@vyn"}, true);
  channels.WritePlain(number, {" pulse <Enter>... ", CharText(1)}, true);
}

std::string ShownName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return shown;
}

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
