// Micro-benchmarks: the scan and ranking per record, and rendering one report file.
#include <benchmark/benchmark.h>

#include "input/user_file.h"
#include "output/category_report.h"
#include "output/channel.h"
#include "output/summary_report.h"
#include "testing/fixture.h"
#include "testing/memory_host.h"

namespace {

using namespace galdern;

// Every field is computed from the record number alone, so repeated runs measure the same input.
std::string UserFile(int records) {
  std::vector<kit::UserFixture> users;
  for (int r = 0; r < records; ++r) {
    // The multiplier scatters the values: records 1, 2 and 3 get 919, 838 and 757, and 1000
    // consecutive records take each value from 0 to 999 once. The product must fit an int, which
    // holds up to r = 271181.
    users.push_back({"Usuario " + std::to_string(r),
                     r * 7919 % 1000,
                     r % 13,
                     r % 101,
                     r * 31 % 5000,
                     r * 17 % 9000,
                     static_cast<std::uint16_t>(r % 300),
                     {}});
  }
  return kit::EncodeUserFile(users);
}

void BM_ScanAndRank(benchmark::State& state) {
  kit::MemoryHost host;
  host.files.stored["users.bbs"] = UserFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A fresh table for each pass: a reused one would already hold the users of the pass before.
    // Its construction is timed too.
    RankTable table;
    ScanUserFile(host.files, "users.bbs", table);
    benchmark::DoNotOptimize(table);
  }
  // Counts records, not passes, so that the reported rate can be compared between the two sizes.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanAndRank)->Arg(1000)->Arg(32767);

// The file is built and ranked once, before the timed loop; each pass then makes its own channels
// and writes one report from the same table.
template <void (*kWrite)(const ReportInputs&, ReportVariant)>
void BM_RenderReport(benchmark::State& state) {
  kit::MemoryHost host;
  host.files.stored["users.bbs"] = UserFile(1000);
  RankTable table;
  ScanUserFile(host.files, "users.bbs", table);
  for (auto _ : state) {
    Channels channels(host.files, host.console);
    ReportInputs inputs{host.console, channels, table, "", "Mi BBS", [](std::string_view) {}};
    kWrite(inputs, ReportVariant::kAnsi);
  }
}
BENCHMARK(BM_RenderReport<WriteCategoryReport>)->Name("BM_RenderCategoryReportAnsi");
BENCHMARK(BM_RenderReport<WriteSummaryReport>)->Name("BM_RenderSummaryReportAnsi");

}  // namespace

BENCHMARK_MAIN();
