#include "output/report_page.h"

#include "output/field_template.h"
#include "output/text.h"

namespace galdern {

std::string ReportPath(const ReportInputs& inputs, std::string_view fileName) {
  return Joined({inputs.outputDir, fileName});
}

void CheckFieldWidth(const ReportInputs& inputs, std::string_view report, const RankEntry& entry,
                     Category measure, int width) {
  int shown = static_cast<int>(RenderNumber(entry.Counter(measure), width).size());
  if (shown > width) inputs.noteWideField({report, entry, measure, shown - width});
}

void OpenReportFile(const ReportInputs& inputs, std::string_view path) {
  inputs.channels.OpenForOutput(inputs.localName(path), kReportChannel);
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
