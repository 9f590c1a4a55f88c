// What a page of either report is made of: its width, glyphs, frame lines, date stamp, footer
// and the names as shown.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/console.h"
#include "output/channel.h"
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
std::string DateStamp(Console& console);

// 73 spaces and the mark "@vyn", then the pause line that ends in the BBS's pause code 0x01.
void WritePageFooter(Channels& channels, int number);

// A name (a user's, the BBS's) as a report shows it: the BBS acts on control codes in display
// files (pause, parameters, commands, ANSI sequences) and a caller's terminal on DEL (a
// destructive backspace), so bytes 0x00 to 0x1F and 0x7F become spaces.
std::string ShownName(std::string_view name);
// The same for a ranked user's stored name.
RankName ShownName(const RankName& name);

// A frame line: left, widths[0] fill bytes, then a joint and widths[i] fill bytes for every
// further width, then right.
std::string FramedLine(char left, char fill, std::initializer_list<int> widths, char joint,
                       char right);

}  // namespace galdern
