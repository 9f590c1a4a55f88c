#include "output/report_style.h"

#include "output/text.h"

namespace galdern {

ReportStyle SelectReportStyle(ReportVariant variant) {
  if (variant == ReportVariant::kPlain) return ReportStyle{"", "", "", CharText(12)};
  std::string escape = CharText(27);
  // A VT-style terminal clears the screen at ED 2 but leaves the cursor where it was: each page
  // homes it too, so that it starts on the top row.
  return ReportStyle{Joined({escape, "[1m"}), Joined({escape, "[0m"}), Joined({escape, "[5m"}),
                     Joined({escape, "[2J", escape, "[H"})};
}

}  // namespace galdern
