#pragma once

#include "output/report_pass.h"

namespace galdern {

// Writes "Inicial.Asc" (Plain) or "Inicial.Ans" (Ansi): one page with the top callers,
// uploaders and downloaders (by kilobytes) side by side under the BBS name and the date.
void WriteSummaryReport(const ReportInputs& inputs, ReportVariant variant);

}  // namespace galdern
