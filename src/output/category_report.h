#pragma once

#include "output/report_pass.h"

namespace galdern {

// Writes "Ranking.Asc" (Plain) or "Ranking.Ans" (Ansi): six framed pages, one per Category, each
// the top ten of its column with all six counters of every filled row.
void WriteCategoryReport(const ReportInputs& inputs, ReportVariant variant);

}  // namespace galdern
