#include "ranking/rank_table.h"

#include <algorithm>
#include <optional>

namespace galdern {
namespace {

std::array<char, kRankNameSize> StoreFixed(std::string_view text) {
  std::array<char, kRankNameSize> field;
  field.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

}  // namespace

void RankUser(RankTable& table, const RankedUser& user) {
  std::optional<RankTable::Slot> stored;  // at the first column the user enters
  for (Category category : kCategories) {
    std::int32_t value = user.counters[IndexOf(category)];
    // The column never increases downwards: a value not above row 10 goes nowhere.
    if (value <= table.Value(kRankRows, category)) continue;
    int row = 1;
    while (table.Value(row, category) >= value) ++row;  // row 10 is below value
    if (!stored) stored = table.Store(user);
    table.InsertEntry(category, row, *stored);
  }
}

RankTable::Slot RankTable::Store(const RankedUser& user) {
  // A place no row uses: one that was never used, lost from every column, or stored for a user
  // who entered none.
  auto unused = std::find(references_.begin() + 1, references_.end(), 0);
  auto slot = static_cast<Slot>(unused - references_.begin());
  entries_[slot].name = StoreFixed(user.name);
  entries_[slot].counters = user.counters;
  return slot;
}

void RankTable::InsertEntry(Category category, int row, Slot user) {
  std::size_t column = IndexOf(category);
  auto& rows = rows_[column];
  auto& values = values_[column];
  auto at = static_cast<std::size_t>(row - 1);
  if (Slot lost = rows[kRankRows - 1]; lost != 0) --references_[lost];
  std::copy_backward(rows.begin() + at, rows.end() - 1, rows.end());
  std::copy_backward(values.begin() + at, values.end() - 1, values.end());
  rows[at] = user;
  values[at] = entries_[user].counters[column];
  ++references_[user];
}

}  // namespace galdern
