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

// The lines that are the same on every page of a pass, made once for it.
struct PageLines {
  explicit PageLines(const ReportStyle& style)
      : style(style),
        top(Joined({" ", FramedLine(kTopLeft, kHorizontal, {kPageWidth - 3}, ' ', kTopRight)})),
        titleFill(RepeatText(kTitleFill, kDarkShade)),
        columnsTop(ColumnsLine(kLeftTee, kHorizontal, kDownTee, kRightTee)),
        headings(Joined({" ", v, " Nombre", SpaceText(kNameColumn - 7), v, " #ll ", v, " #Up ", v,
                         " #Dn ", v, " K Up ", v, " K Dn ", v, " #Mgs ", v})),
        columnsCross(ColumnsLine(kLeftTee, kHorizontal, kCross, kRightTee)),
        emptyRow(ColumnsLine(kVertical, ' ', kVertical, kVertical)),
        bottom(ColumnsLine(kBottomLeft, kHorizontal, kUpTee, kBottomRight)) {}

  static constexpr std::string_view v = std::string_view(&kVertical, 1);
  const ReportStyle& style;
  std::string top, titleFill, columnsTop, headings, columnsCross, emptyRow, bottom;
};

// The numeric field of each counter: counts, then kilobytes and messages.
constexpr std::array<int, kCategoryCount> kCounterWidths = {
    kCountColumn, kCountColumn, kCountColumn, kWideColumn, kWideColumn, kWideColumn};

// The five templates of a page's filled rows, with Bold and Reset around the ranked column's
// numbers only, made once for the page.
struct RowTemplates {
  RowTemplates(const ReportStyle& style, Category category) {
    std::array<std::string_view, kCategoryCount> on{};
    std::array<std::string_view, kCategoryCount> off{};
    on[IndexOf(category)] = style.bold;
    off[IndexOf(category)] = style.reset;
    // A text field of the name's 35 positions: its two backslashes count.
    const std::string nameField = Joined({"\\", SpaceText(kRankNameSize - 2), "\\"});
    const std::string_view v = PageLines::v;
    firstName = Joined({" ", v, " ", style.bold, style.blink, nameField, style.reset, " "});
    name = Joined({" ", v, " ", style.bold, nameField, style.reset, " "});
    calls = Joined({v, on[0], "#####", off[0]});
    transfers = Joined({v, on[1], "#####", off[1], v, on[2], "#####", off[2]});
    kilobytes = Joined({v, on[3], "######", off[3], v, on[4], "######", off[4]});
    messages = Joined({v, on[5], "######", off[5], v});
  }

  std::string firstName;  // row 1's: its name blinks
  std::string name, calls, transfers, kilobytes, messages;
};

void WriteFilledRow(const ReportInputs& inputs, const RowTemplates& templates, int row,
                    const RankEntry& entry) {
  for (Category measure : kCategories) {
    CheckFieldWidth(inputs, "Ranking.Asc", "Ranking.Ans", entry, measure,
                    kCounterWidths[IndexOf(measure)]);
  }
  Channels& channels = inputs.channels;
  const auto& [calls, uploads, downloads, uploadKb, downloadKb, messages] = entry.counters;
  const RankName name = ShownName(entry.name);
  channels.WriteFormatted(kReportChannel, row == 1 ? templates.firstName : templates.name,
                          {std::string_view(name.data(), name.size())}, false);
  channels.WriteFormatted(kReportChannel, templates.calls, {calls}, false);
  channels.WriteFormatted(kReportChannel, templates.transfers, {uploads, downloads}, false);
  channels.WriteFormatted(kReportChannel, templates.kilobytes, {uploadKb, downloadKb}, false);
  channels.WriteFormatted(kReportChannel, templates.messages, {messages}, true);
}

void WritePageHeader(const ReportInputs& inputs, const PageLines& lines, Category category) {
  Channels& out = inputs.channels;
  const ReportStyle& style = lines.style;
  const std::string_view v = PageLines::v;
  const std::string shades(2, kDarkShade);
  out.WritePlain(kReportChannel, {style.pageStart}, false);
  out.WritePlain(kReportChannel, {lines.top}, true);
  out.WritePlain(kReportChannel,
                 {" ", v, " ", shades, " ", style.bold, "RANKING DE ", kTitles[IndexOf(category)],
                  style.reset, lines.titleFill, " ", style.bold, DateStamp(inputs.console),
                  style.reset, " ", shades, " ", v},
                 true);
  out.WritePlain(kReportChannel, {lines.columnsTop}, true);
  out.WritePlain(kReportChannel, {lines.headings}, true);
  out.WritePlain(kReportChannel, {lines.columnsCross}, true);
}

void WritePage(const ReportInputs& inputs, const PageLines& lines, Category category) {
  WritePageHeader(inputs, lines, category);
  const RowTemplates templates(lines.style, category);
  for (int row = 1; row <= kRankRows; ++row) {
    const RankEntry& entry = inputs.table.Entry(row, category);
    if (entry.IsFilledFor(category)) {
      WriteFilledRow(inputs, templates, row, entry);
    } else {
      inputs.channels.WritePlain(kReportChannel, {lines.emptyRow}, true);
    }
  }
  inputs.channels.WritePlain(kReportChannel, {lines.bottom}, true);
  WritePageFooter(inputs.channels, kReportChannel);
}

}  // namespace

void WriteCategoryReport(const ReportInputs& inputs, ReportVariant variant) {
  WriteReportFile(inputs, variant, "Ranking.Asc", "Ranking.Ans", [&](const ReportStyle& style) {
    const PageLines lines(style);
    for (Category category : kCategories) WritePage(inputs, lines, category);
  });
}

}  // namespace galdern
