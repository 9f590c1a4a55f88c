// users.bbs of any bytes: the tables keep their invariants after every record and end as the
// simple model says.
#include <cstdlib>

#include "fuzz_check.h"
#include "input/user_file.h"
#include "testing/memory_host.h"
#include "testing/rank_model.h"

namespace {

using galdern::fuzz::Check;

using namespace galdern;

// Non-increasing ranked counter; the filled entries a prefix; filled exactly when the ranked
// counter is not 0, and then it is positive.
void CheckInvariants(const RankTable& table) {
  for (Category category : kCategories) {
    bool inPrefix = true;
    for (int row = 1; row <= kRankRows; ++row) {
      const RankEntry& entry = table.Entry(row, category);
      std::int32_t value = entry.Counter(category);
      if (row > 1) Check(value <= table.Entry(row - 1, category).Counter(category));
      if (value == 0) {
        inPrefix = false;
        Check(entry.Name() == RankEntry{}.Name() && entry.counters == Counters{});
      } else {
        Check(inPrefix && value > 0);
      }
    }
  }
}

void CheckModel(const RankTable& table, const std::string& file) {
  kit::ModelTable model = kit::ModelTopTen(file);
  for (Category category : kCategories) {
    const auto& column = model[static_cast<std::size_t>(category) - 1];
    for (std::size_t row = 0; row < column.size(); ++row) {
      const RankEntry& entry = table.Entry(static_cast<int>(row) + 1, category);
      Check(entry.Name() == column[row].name);
      for (std::size_t c = 0; c < 6; ++c) Check(entry.counters[c] == column[row].counters[c]);
    }
    if (column.size() < kRankRows) {
      Check(!table.Entry(static_cast<int>(column.size()) + 1, category).IsFilledFor(category));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::MemoryHost host;
  std::string& file = host.files.stored["users.bbs"];
  file.assign(reinterpret_cast<const char*>(data), size);

  // Record by record, the way the scan offers them.
  RankTable stepwise;
  for (std::size_t at = user_record_format::kRecordSize;
       at + user_record_format::kRecordSize <= size; at += user_record_format::kRecordSize) {
    RankedUser user =
        DecodeUserRecord(std::string_view(file).substr(at, user_record_format::kRecordSize));
    if (!user.name.empty()) RankUser(stepwise, user);
    CheckInvariants(stepwise);
  }

  RankTable scanned;
  ScanUserFile(host.files, "users.bbs", scanned);
  CheckInvariants(scanned);
  CheckModel(scanned, file);
  return 0;
}
