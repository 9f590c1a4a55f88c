#include "output/report_page.h"

#include "output/text.h"

namespace galdern {

ReportStyle OpenReport(const ReportInputs& inputs, std::string_view fileName,
                       ReportVariant variant) {
  std::string path = Joined({inputs.outputDir, fileName});
  inputs.showProgress(path);
  inputs.channels.OpenForOutput(inputs.hostName(path), kReportChannel);
  return SelectReportStyle(variant);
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
