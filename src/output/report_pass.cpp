/*
 * Takes a report file from its progress line through open, pages and close, and passes on counters
 * that outgrow their column.
 */
#include "output/report_pass.h"

#include "output/field_template.h"
#include "output/text.h"

namespace galdern {

std::string ReportPath(const ReportInputs& inputs, std::string_view fileName) {
  return Joined({inputs.outputDir, fileName});
}

void CheckFieldWidth(const ReportInputs& inputs, std::string_view plainName,
                     std::string_view ansiName, const RankEntry& entry, Category measure,
                     int width) {
  // 123456 in width 5 shows as "%123456", 7 positions, so the growth is 2.
  int shown = RenderedNumberWidth(entry.Counter(measure), width);
  if (shown <= width) return;
  std::string report = ReportPath(inputs, plainName) + " and " + ReportPath(inputs, ansiName);
  // The note only views the local report text, so a receiver that keeps it past this call must
  // copy it.
  inputs.noteWideField({report, entry, measure, shown - width});
}

void WriteReportFile(const ReportInputs& inputs, ReportVariant variant, std::string_view plainName,
                     std::string_view ansiName,
                     const std::function<void(const ReportStyle& style)>& writePages) {
  std::string path = ReportPath(inputs, variant == ReportVariant::kPlain ? plainName : ansiName);
  inputs.showProgress(path);  // before the open, so that a failing open follows its name
  inputs.channels.OpenForOutput(inputs.localName(path), kReportChannel);
  // If writePages raises, the close below is not reached.
  writePages(SelectReportStyle(variant));
  inputs.channels.CloseChannel(kReportChannel);
}

}  // namespace galdern
