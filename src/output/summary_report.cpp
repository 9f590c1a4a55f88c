#include "output/summary_report.h"

#include <array>

#include "output/report_page.h"
#include "output/text.h"

namespace galdern {
namespace {

using namespace glyph;

constexpr std::array<Category, 3> kSummaryColumns = {Category::kCalls, Category::kUploadKb,
                                                     Category::kDownloadKb};

// Three columns of 25 positions between the frames; in each a space, an 18-position name, the
// 5-position number and a space.
constexpr int kColumnWidth = 25;
constexpr std::size_t kShownName = 18;
constexpr int kNumberWidth = 5;
// The dark-shade fill of the title line when BbsName is empty; each character of it takes one.
constexpr int kTitleFill = 46;

// The frame, three columns and the two dividers between them.
static_assert(1 + 3 * kColumnWidth + 2 + 1 == kPageWidth);
// "│ ▓▓ ", "Ranking de ", the name and its blank, the fill, a space, the date and " ▓▓ │".
static_assert(5 + 11 + 1 + kTitleFill + 1 + 10 + 5 == kPageWidth);
// A column's space, an 18-position name, the 5-position number and a space.
static_assert(1 + static_cast<int>(kShownName) + kNumberWidth + 1 == kColumnWidth);

constexpr std::array<std::string_view, 3> kHeadings = {"Llamadores", "Uploaders", "Downloaders"};

// A heading's column: a space, the heading in bold, and spaces to the column's end.
std::string HeadingColumn(const ReportStyle& style, std::string_view heading) {
  return Joined({" ", style.bold, heading, style.reset,
                 SpaceText(kColumnWidth - 1 - static_cast<int>(heading.size()))});
}

std::string ColumnsLine(char left, char joint, char right) {
  return FramedLine(left, kHorizontal, {kColumnWidth, kColumnWidth, kColumnWidth}, joint, right);
}

void WriteHeader(const ReportInputs& inputs, const ReportStyle& style) {
  Channels& out = inputs.channels;
  const std::string v(1, kVertical);
  const std::string shades(2, kDarkShade);
  out.WritePlain(kReportChannel, {style.pageStart}, false);
  out.WritePlain(kReportChannel,
                 {FramedLine(kTopLeft, kHorizontal, {kPageWidth - 2}, ' ', kTopRight)}, true);
  out.WritePlain(kReportChannel,
                 {v, " ", shades, " ", style.bold, "Ranking de ", ShownName(inputs.bbsName), " ",
                  style.reset, RepeatText(kTitleFill - TextLength(inputs.bbsName), kDarkShade), " ",
                  style.bold, DateStamp(inputs.console), style.reset, " ", shades, " ", v},
                 true);
  out.WritePlain(kReportChannel, {ColumnsLine(kLeftTee, kDownTee, kRightTee)}, true);
  out.WritePlain(kReportChannel,
                 {v, HeadingColumn(style, kHeadings[0]), v, HeadingColumn(style, kHeadings[1]), v,
                  HeadingColumn(style, kHeadings[2]), v},
                 true);
  out.WritePlain(kReportChannel, {ColumnsLine(kLeftTee, kCross, kRightTee)}, true);
}

// The templates of a column's rows, made once per pass: a row's name blinks or not.
struct ColumnTemplates {
  std::string blinking;
  std::string plain;
};

std::array<ColumnTemplates, 3> RowTemplates(const ReportStyle& style) {
  const std::string nameField = Joined({"\\", SpaceText(kShownName - 2), "\\"});
  const std::string v(1, kVertical);
  const std::array<std::string, 3> leads = {Joined({v, " "}), Joined({" ", v, " "}),
                                            Joined({" ", v, " "})};
  const std::string number = RepeatText(kNumberWidth, '#');
  std::array<ColumnTemplates, 3> templates;
  for (std::size_t column = 0; column < templates.size(); ++column) {
    bool last = column + 1 == templates.size();
    auto make = [&](std::string_view rowMark) {
      return Joined({leads[column], style.bold, rowMark, nameField, style.reset, number,
                     last ? " " : "", last ? v : ""});
    };
    templates[column] = {make(style.blink), make("")};
  }
  return templates;
}

void WriteRow(const ReportInputs& inputs, const std::array<ColumnTemplates, 3>& templates,
              int row) {
  for (std::size_t column = 0; column < kSummaryColumns.size(); ++column) {
    Category category = kSummaryColumns[column];
    const RankEntry& entry = inputs.table.Entry(row, category);
    CheckFieldWidth(inputs, "Inicial.Asc", "Inicial.Ans", entry, category, kNumberWidth);
    // Blink is drawn as a bright ground by many terminals: a first place that no user reached
    // would show a bar over nothing.
    bool blinks = row == 1 && entry.IsFilledFor(category);
    bool last = column + 1 == kSummaryColumns.size();
    const RankName name = ShownName(entry.name);
    inputs.channels.WriteFormatted(
        kReportChannel, blinks ? templates[column].blinking : templates[column].plain,
        {std::string_view(name.data(), name.size()), entry.Counter(category)}, last);
  }
}

}  // namespace

void WriteSummaryReport(const ReportInputs& inputs, ReportVariant variant) {
  WriteReportFile(inputs, variant, "Inicial.Asc", "Inicial.Ans", [&](const ReportStyle& style) {
    WriteHeader(inputs, style);
    const std::array<ColumnTemplates, 3> templates = RowTemplates(style);
    for (int row = 1; row <= kRankRows; ++row) WriteRow(inputs, templates, row);
    inputs.channels.WritePlain(kReportChannel, {ColumnsLine(kBottomLeft, kUpTee, kBottomRight)},
                               true);
    WritePageFooter(inputs.channels, kReportChannel);
  });
}

}  // namespace galdern
