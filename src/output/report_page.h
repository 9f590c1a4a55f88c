// Every frame line of both reports is this many characters wide.
inline constexpr int kPageWidth = 79;

// What every page pass of the two reports shares: its inputs, the opening of its file and the
// frame lines.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/host.h"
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
  Host& host;  // the date of each title line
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

// Notes the counter when it needs more than the width of its numeric field.
void CheckFieldWidth(const ReportInputs& inputs, std::string_view report, const RankEntry& entry,
                     Category measure, int width);

// The full name of a report file: OutputDir as stored, then the file's own name.
std::string ReportPath(const ReportInputs& inputs, std::string_view fileName);

// Opens the report file of that full name on the report channel, under the name the host knows
// it by.
void OpenReportFile(const ReportInputs& inputs, std::string_view path);

// A frame line: left, widths[0] fill bytes, then a joint and widths[i] fill bytes for every
// further width, then right.
std::string FramedLine(char left, char fill, std::initializer_list<int> widths, char joint,
                       char right);

}  // namespace galdern
