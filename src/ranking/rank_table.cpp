#include "ranking/rank_table.h"

#include <algorithm>
#include <optional>

namespace galdern {
namespace {

// The first bytes of text in field, filled up with spaces.
void StoreFixed(std::string_view text, RankName& field) {
  std::size_t kept = std::min(text.size(), field.size());
  std::copy_n(text.begin(), kept, field.begin());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(kept), field.end(), ' ');
}

}  // namespace

void RankUser(RankTable& table, const RankedUser& user) {
  if (!table.EntersAny(user.counters)) return;
  std::optional<RankTable::Slot> stored;  // at the first column the user enters
  for (Category category : kCategories) {
    std::int32_t value = user.counters[IndexOf(category)];
    // The column never increases downwards: a value not above row 10 goes nowhere.
    if (value <= table.Lowest(category)) continue;
    int row = 1;
    while (table.Value(row, category) >= value) ++row;  // row 10 is below value
    if (!stored) stored = table.Store(user);
    table.InsertEntry(category, row, *stored);
  }
}

RankTable::Slot RankTable::Store(const RankedUser& user) {
  Slot slot = free_[--freeCount_];
  StoreFixed(user.name, entries_[slot].name);
  entries_[slot].counters = user.counters;
  return slot;
}

void RankTable::InsertEntry(Category category, int row, Slot user) {
  std::size_t column = IndexOf(category);
  auto& rows = rows_[column];
  auto& values = values_[column];
  std::size_t head = heads_[column];
  Slot gone = rows[(head + kRankRows - 1) % kRing];
  if (gone != 0 && --references_[gone] == 0) free_[freeCount_++] = gone;
  auto move = [&](std::size_t to, std::size_t from) {
    rows[to % kRing] = rows[from % kRing];
    values[to % kRing] = values[from % kRing];
  };
  auto at = static_cast<std::size_t>(row - 1);
  if (at < kRankRows - 1 - at) {
    // The head moves back one, and the rows above move up one: row 10 is behind row 10 then.
    head = (head + kRing - 1) % kRing;
    for (std::size_t r = 0; r < at; ++r) move(head + r, head + r + 1);
  } else {
    for (std::size_t r = kRankRows - 1; r > at; --r) move(head + r, head + r - 1);
  }
  rows[(head + at) % kRing] = user;
  values[(head + at) % kRing] = entries_[user].counters[column];
  ++references_[user];
  heads_[column] = head;
  lowest_[column] = values[(head + kRankRows - 1) % kRing];
}

}  // namespace galdern
