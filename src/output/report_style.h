// What the two variants of a report differ in: four style strings.
#pragma once

#include <string>

namespace galdern {

enum class ReportVariant { kPlain, kAnsi };

struct ReportStyle {
  std::string bold;
  std::string reset;
  std::string blink;
  std::string pageStart;
};

ReportStyle SelectReportStyle(ReportVariant variant);

}  // namespace galdern
