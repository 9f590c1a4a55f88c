// What the two variants of a report differ in, and what every page shares: the date stamp and
// the two footer lines.
#pragma once

#include <string>

#include "host/host.h"
#include "output/channel.h"

namespace galdern {

enum class ReportVariant { kPlain, kAnsi };

struct ReportStyle {
  std::string bold;
  std::string reset;
  std::string blink;
  std::string pageStart;
};

ReportStyle SelectReportStyle(ReportVariant variant);

// "dd/mm/yyyy", all three pieces from one reading of the date.
std::string DateStamp(Host& host);

// 73 spaces and the mark "@vyn", then the pause line that ends in the BBS's pause code 0x01.
void WritePageFooter(Channels& channels, int number);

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

// A name (a user's, the BBS's) as a report shows it: the BBS acts on control codes in display
// files (pause, parameters, commands, ANSI sequences) and a caller's terminal on DEL (a
// destructive backspace), so bytes 0x00 to 0x1F and 0x7F become spaces.
std::string ShownName(std::string_view name);

}  // namespace galdern
