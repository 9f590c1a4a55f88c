#include "output/report_style.h"

#include "output/text.h"

namespace galdern {

ReportStyle SelectReportStyle(ReportVariant variant) {
  if (variant == ReportVariant::kPlain) return ReportStyle{"", "", "", CharText(12)};
  std::string escape = CharText(27);
  // A VT-style terminal clears the screen at ED 2 but leaves the cursor where it was: each page
  // homes it too, so that it starts on the top row.
  return ReportStyle{Joined({escape, "[1m"}), Joined({escape, "[0m"}), Joined({escape, "[5m"}),
                     Joined({escape, "[2J", escape, "[H"})};
}

std::string DateStamp(Host& host) {
  std::string date = SystemDateText(host);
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

}  // namespace galdern
