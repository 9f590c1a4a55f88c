#include "output/report_page.h"

#include "output/text.h"

namespace galdern {

std::string ReportPath(const ReportInputs& inputs, std::string_view fileName) {
  return Joined({inputs.outputDir, fileName});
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
