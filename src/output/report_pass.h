// What every report pass shares: the inputs it reads, its file, and the counters too wide for
// their columns that it tells of.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/console.h"
#include "output/channel.h"
#include "output/report_style.h"
#include "ranking/rank_table.h"

namespace galdern {

// A counter that needs more positions than its field: the report as the run names its plain
// variant (both variants have the same lines), whose entry, and how many positions the line
// grows by.
struct WideField {
  std::string_view report;
  const RankEntry& entry;
  Category measure;
  int growth;
};

// What a report pass reads; it changes none of it.
struct ReportInputs {
  Console& console;  // the date of each title line
  Channels& channels;
  const RankTable& table;
  std::string_view outputDir;
  std::string_view bbsName;
  // Shows the progress line of a report file before the file is opened.
  std::function<void(std::string_view fileName)> showProgress;
  // The name under which the host opens a report file named as stored.
  std::function<std::string(std::string_view fileName)> localName = [](std::string_view fileName) {
    return std::string(fileName);
  };
  // Told of every counter too wide for its column, which pushes its line of the frame out.
  std::function<void(const WideField& field)> noteWideField = [](const WideField&) {};
};

// Notes the counter when it needs more than the width of its numeric field, naming the report by
// both its variants' files, which both show it ("TXT\Ranking.Asc and TXT\Ranking.Ans").
void CheckFieldWidth(const ReportInputs& inputs, std::string_view plainName,
                     std::string_view ansiName, const RankEntry& entry, Category measure,
                     int width);

// The full name of a report file: OutputDir as stored, then the file's own name.
std::string ReportPath(const ReportInputs& inputs, std::string_view fileName);

// One pass of a report: the progress line of its file (OutputDir and the variant's file name),
// then, only then, the file opened on the report channel under the name the host knows it by,
// its pages written in the variant's style, and the file closed.
void WriteReportFile(const ReportInputs& inputs, ReportVariant variant, std::string_view plainName,
                     std::string_view ansiName,
                     const std::function<void(const ReportStyle& style)>& writePages);

}  // namespace galdern
