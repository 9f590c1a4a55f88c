#include "output/report_page.h"

#include "output/field_template.h"
#include "output/text.h"

namespace galdern {

std::string ReportPath(const ReportInputs& inputs, std::string_view fileName) {
  return Joined({inputs.outputDir, fileName});
}

void CheckFieldWidth(const ReportInputs& inputs, std::string_view plainName, const RankEntry& entry,
                     Category measure, int width) {
  int shown = static_cast<int>(RenderNumber(entry.Counter(measure), width).size());
  if (shown <= width) return;
  std::string report = ReportPath(inputs, plainName);
  inputs.noteWideField({report, entry, measure, shown - width});
}

void WriteReportFile(const ReportInputs& inputs, ReportVariant variant, std::string_view plainName,
                     std::string_view ansiName,
                     const std::function<void(const ReportStyle& style)>& writePages) {
  std::string path = ReportPath(inputs, variant == ReportVariant::kPlain ? plainName : ansiName);
  inputs.showProgress(path);  // before the open, so that a failing open follows its name
  inputs.channels.OpenForOutput(inputs.localName(path), kReportChannel);
  writePages(SelectReportStyle(variant));
  inputs.channels.CloseChannel(kReportChannel);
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
