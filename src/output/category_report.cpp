#include "output/category_report.h"

#include <array>

#include "output/report_page.h"
#include "output/text.h"

namespace galdern {
namespace {

using namespace glyph;

constexpr std::array<std::string_view, kCategoryCount> kTitles = {
    "LLAMADORES (veces) ", "UPLOADS    (veces) ", "DOWNLOADS  (veces) ",
    "UPLOADS   (Kbytes) ", "DOWNLOADS (Kbytes) ", "MENSAJES   (veces) "};

// A page stands one column in from the left edge. Between the frames: the name column (a space,
// the 35-byte name, a space), three counts and three wider columns for kilobytes and messages.
constexpr int kNameColumn = 1 + static_cast<int>(kRankNameSize) + 1;
constexpr int kCountColumn = 5;
constexpr int kWideColumn = 6;
// The dark-shade fill of the title line: the page width less the frame, the title and the date.
constexpr int kTitleFill = 27;

// The margin, the frame and its dividers, the name column and the six counter columns.
static_assert(1 + 1 + kNameColumn + 3 * (1 + kCountColumn) + 3 * (1 + kWideColumn) + 1 ==
              kPageWidth);
constexpr bool EveryTitleIs(std::size_t width) {
  for (std::string_view title : kTitles) {
    if (title.size() != width) return false;
  }
  return true;
}
// " │ ▓▓ ", "RANKING DE ", the title, the fill, a space, the date and " ▓▓ │".
static_assert(EveryTitleIs(19) && 6 + 11 + 19 + kTitleFill + 1 + 10 + 5 == kPageWidth);

// The name column and the six counter columns, in positions between the frames.
std::string ColumnsLine(char left, char fill, char joint, char right) {
  return Joined({" ", FramedLine(left, fill,
                                 {kNameColumn, kCountColumn, kCountColumn, kCountColumn,
                                  kWideColumn, kWideColumn, kWideColumn},
                                 joint, right)});
}

// Bold and Reset around the ranked column's numbers only.
struct ColumnHighlight {
  std::array<std::string, kCategoryCount> on;
  std::array<std::string, kCategoryCount> off;
};

ColumnHighlight HighlightFor(Category category, const ReportStyle& style) {
  ColumnHighlight highlight;
  auto column = IndexOf(category);
  highlight.on[column] = style.bold;
  highlight.off[column] = style.reset;
  return highlight;
}

// The numeric field of each counter: counts, then kilobytes and messages.
constexpr std::array<int, kCategoryCount> kCounterWidths = {
    kCountColumn, kCountColumn, kCountColumn, kWideColumn, kWideColumn, kWideColumn};

void WriteFilledRow(const ReportInputs& inputs, const ReportStyle& style, const ColumnHighlight& h,
                    std::string_view rowMark, const RankEntry& entry) {
  for (Category measure : kCategories) {
    CheckFieldWidth(inputs, "Ranking.Asc", "Ranking.Ans", entry, measure,
                    kCounterWidths[IndexOf(measure)]);
  }
  Channels& channels = inputs.channels;
  // A text field of the name's 35 positions: its two backslashes count.
  const std::string nameField = Joined({"\\", SpaceText(kRankNameSize - 2), "\\"});
  const std::string v(1, kVertical);
  const auto& [calls, uploads, downloads, uploadKb, downloadKb, messages] = entry.counters;
  std::string name = ShownName(entry.Name());
  channels.WriteFormatted(kReportChannel,
                          Joined({" ", v, " ", style.bold, rowMark, nameField, style.reset, " "}),
                          {name}, false);
  channels.WriteFormatted(kReportChannel, Joined({v, h.on[0], "#####", h.off[0]}), {calls}, false);
  channels.WriteFormatted(kReportChannel,
                          Joined({v, h.on[1], "#####", h.off[1], v, h.on[2], "#####", h.off[2]}),
                          {uploads, downloads}, false);
  channels.WriteFormatted(kReportChannel,
                          Joined({v, h.on[3], "######", h.off[3], v, h.on[4], "######", h.off[4]}),
                          {uploadKb, downloadKb}, false);
  channels.WriteFormatted(kReportChannel, Joined({v, h.on[5], "######", h.off[5], v}), {messages},
                          true);
}

void WritePageHeader(const ReportInputs& inputs, const ReportStyle& style, Category category) {
  Channels& out = inputs.channels;
  std::string_view title = kTitles[IndexOf(category)];
  out.WritePlain(kReportChannel, {style.pageStart}, false);
  out.WritePlain(kReportChannel,
                 {" ", FramedLine(kTopLeft, kHorizontal, {kPageWidth - 3}, ' ', kTopRight)}, true);
  const std::string shades(2, kDarkShade);
  out.WritePlain(
      kReportChannel,
      {" ", std::string(1, kVertical), " ", shades, " ", style.bold, "RANKING DE ", title,
       style.reset, RepeatText(kTitleFill, kDarkShade), " ", style.bold, DateStamp(inputs.console),
       style.reset, " ", shades, " ", std::string(1, kVertical)},
      true);
  out.WritePlain(kReportChannel, {ColumnsLine(kLeftTee, kHorizontal, kDownTee, kRightTee)}, true);
  const std::string v(1, kVertical);
  out.WritePlain(kReportChannel,
                 {" ", v, " Nombre", SpaceText(kNameColumn - 7), v, " #ll ", v, " #Up ", v, " #Dn ",
                  v, " K Up ", v, " K Dn ", v, " #Mgs ", v},
                 true);
  out.WritePlain(kReportChannel, {ColumnsLine(kLeftTee, kHorizontal, kCross, kRightTee)}, true);
}

void WritePage(const ReportInputs& inputs, const ReportStyle& style, Category category) {
  WritePageHeader(inputs, style, category);
  ColumnHighlight highlight = HighlightFor(category, style);
  for (int row = 1; row <= kRankRows; ++row) {
    std::string_view rowMark = row == 1 ? std::string_view(style.blink) : std::string_view();
    const RankEntry& entry = inputs.table.Entry(row, category);
    if (entry.IsFilledFor(category)) {
      WriteFilledRow(inputs, style, highlight, rowMark, entry);
    } else {
      inputs.channels.WritePlain(kReportChannel,
                                 {ColumnsLine(kVertical, ' ', kVertical, kVertical)}, true);
    }
  }
  inputs.channels.WritePlain(kReportChannel,
                             {ColumnsLine(kBottomLeft, kHorizontal, kUpTee, kBottomRight)}, true);
  WritePageFooter(inputs.channels, kReportChannel);
}

}  // namespace

void WriteCategoryReport(const ReportInputs& inputs, ReportVariant variant) {
  WriteReportFile(inputs, variant, "Ranking.Asc", "Ranking.Ans", [&](const ReportStyle& style) {
    for (Category category : kCategories) WritePage(inputs, style, category);
  });
}

}  // namespace galdern
