// What a page of either report is made of (its width, glyphs, frame lines, date stamp, footer
// and the names as shown) and what every report pass shares: its inputs and its file.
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

// Every frame line of both reports is this many characters wide.
inline constexpr int kPageWidth = 79;

// Code page 437 glyphs of the page frames.
namespace glyph {
inline constexpr char kTopLeft = '\xDA';
inline constexpr char kTopRight = '\xBF';
inline constexpr char kBottomLeft = '\xC0';
inline constexpr char kBottomRight = '\xD9';
inline constexpr char kLeftTee = '\xC3';
inline constexpr char kRightTee = '\xB4';
inline constexpr char kDownTee = '\xC2';
inline constexpr char kUpTee = '\xC1';
inline constexpr char kCross = '\xC5';
inline constexpr char kVertical = '\xB3';
inline constexpr char kHorizontal = '\xC4';
inline constexpr char kDarkShade = '\xB2';
}  // namespace glyph

// "dd/mm/yyyy", all three pieces from one reading of the date.
std::string DateStamp(Host& host);

// 73 spaces and the mark "@vyn", then the pause line that ends in the BBS's pause code 0x01.
void WritePageFooter(Channels& channels, int number);

// A name (a user's, the BBS's) as a report shows it: the BBS acts on control codes in display
// files (pause, parameters, commands, ANSI sequences) and a caller's terminal on DEL (a
// destructive backspace), so bytes 0x00 to 0x1F and 0x7F become spaces.
std::string ShownName(std::string_view name);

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

// Notes the counter when it needs more than the width of its numeric field, naming the report by
// its plain variant's file name (OutputDir comes first).
void CheckFieldWidth(const ReportInputs& inputs, std::string_view plainName, const RankEntry& entry,
                     Category measure, int width);

// The full name of a report file: OutputDir as stored, then the file's own name.
std::string ReportPath(const ReportInputs& inputs, std::string_view fileName);

// One pass of a report: the progress line of its file (OutputDir and the variant's file name),
// then, only then, the file opened on the report channel under the name the host knows it by,
// its pages written in the variant's style, and the file closed.
void WriteReportFile(const ReportInputs& inputs, ReportVariant variant, std::string_view plainName,
                     std::string_view ansiName,
                     const std::function<void(const ReportStyle& style)>& writePages);

// A frame line: left, widths[0] fill bytes, then a joint and widths[i] fill bytes for every
// further width, then right.
std::string FramedLine(char left, char fill, std::initializer_list<int> widths, char joint,
                       char right);

}  // namespace galdern
