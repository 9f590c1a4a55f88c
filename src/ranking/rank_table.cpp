/*
 * Keeps every column sorted by ordered insertion. RankUser looks for the user's row in each column
 * separately, and InsertEntry makes room there and writes a copy. The search relies on untouched
 * slots counting as 0 below the filled ones.
 */
#include "ranking/rank_table.h"

#include <algorithm>

namespace galdern {
namespace {

// Pads with spaces and cuts at 35 bytes: "Ana" becomes 3 letters and 32 spaces.
std::array<char, kRankNameSize> StoreFixed(std::string_view text) {
  std::array<char, kRankNameSize> field;
  field.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

}  // namespace

void RankUser(RankTable& table, const RankedUser& user) {
  for (Category category : kCategories) {
    std::int32_t value = user.counters[IndexOf(category)];
    // The column never increases downwards: a value not above row 10 goes nowhere.
    if (value <= table.Entry(kRankRows, category).Counter(category)) continue;
    // The check above ensures a hit by row 10 at the latest.
    for (int row = 1; row <= kRankRows; ++row) {
      if (table.Entry(row, category).Counter(category) < value) {
        InsertEntry(table, category, row, user);
        // Without this, the entry just moved down would also be less than value, and the user
        // would be inserted again in each row below.
        break;
      }
    }
  }
}

void InsertEntry(RankTable& table, Category category, int row, const RankedUser& user) {
  // Goes from the bottom up, so that each entry is copied before it is overwritten.
  for (int below = kRankRows; below > row; --below) {
    table.Entry(below, category) = table.Entry(below - 1, category);
  }
  RankEntry& entry = table.Entry(row, category);
  entry.name = StoreFixed(user.name);
  entry.counters = user.counters;
}

}  // namespace galdern
