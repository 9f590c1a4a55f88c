#include "ranking/rank_table.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "ranking/tenth_best.h"

namespace galdern {
namespace {

// The first bytes of text in field, filled up with spaces.
void StoreFixed(std::string_view text, RankName& field) {
  std::size_t kept = std::min(text.size(), field.size());
  std::copy_n(text.begin(), kept, field.begin());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(kept), field.end(), ' ');
}

// Offers the user to one column: it enters at the first row whose counter is strictly less than
// its own, stored at the first column it enters (stored then names its place).
void Offer(RankTable& table, Category category, const RankedUser& user,
           std::optional<RankTable::Slot>& stored) {
  std::int32_t value = user.counters[IndexOf(category)];
  // The column never increases downwards: a value not above row 10 goes nowhere.
  if (value <= table.Lowest(category)) return;
  int row = 1;
  while (table.Value(row, category) >= value) ++row;  // row 10 is below value
  if (!stored) stored = table.Store(user);
  table.InsertEntry(category, row, *stored);
}

// Whether the block's user a ranks above user b in a column of those values: a greater value, or
// the same one earlier in the file.
bool RanksAbove(std::span<const std::int32_t> values, std::uint8_t a, std::uint8_t b) {
  return values[a] > values[b] || (values[a] == values[b] && a < b);
}

// Where the block's users the column is offered are: those who pass its lowest at the block's
// start, in file order, since only they can pass it later in the block (the lowest only rise);
// and of more than ten, the best ten (RanksAbove), in no order: any other has ten better ones in
// the block, which all enter after or before it, and would be lost by the time the block ends.
// Returns how many.
std::size_t ChooseOffered(std::span<const std::int32_t> values, std::int32_t lowest,
                          std::array<std::uint8_t, UserBlock::kCapacity>& offered) {
  if (lowest == std::numeric_limits<std::int32_t>::max()) return 0;
  std::int32_t least = lowest + 1;
  if (values.size() > kRankRows) least = std::max(least, TenthBestBound(values));
  // The values at or above least, in file order; a run of sixteen, looked at all at once, is
  // passed over when none is.
  std::size_t count = 0;
  constexpr std::size_t kRun = 16;
  for (std::size_t first = 0; first < values.size(); first += kRun) {
    std::size_t end = std::min(first + kRun, values.size());
    if (end - first == kRun) {
      int any = 0;
      for (std::size_t i = first; i < end; ++i) any |= values[i] >= least ? -1 : 0;
      if (any == 0) continue;
    }
    for (std::size_t i = first; i < end; ++i) {
      if (values[i] >= least) offered[count++] = static_cast<std::uint8_t>(i);
    }
  }
  if (count > kRankRows) {
    auto better = [values](std::uint8_t a, std::uint8_t b) { return RanksAbove(values, a, b); };
    std::nth_element(offered.begin(), offered.begin() + kRankRows, offered.begin() + count, better);
    count = kRankRows;
  }
  return count;
}

}  // namespace

void RankUser(RankTable& table, const RankedUser& user) {
  if (!PassesAny(user.counters, table.Lowests())) return;
  std::optional<RankTable::Slot> stored;
  for (Category category : kCategories) Offer(table, category, user, stored);
}

void RankUsers(RankTable& table, const UserBlock& block) {
  if (block.Size() == 0) return;  // most blocks of a large BBS, once the columns are full
  // Where each user of the block is stored, once it enters a column: stored at the first and
  // held to the block's end, so that every column that takes the user shares the one place.
  std::array<std::optional<RankTable::Slot>, UserBlock::kCapacity> stored{};
  std::array<std::uint8_t, UserBlock::kCapacity> offered;
  for (Category category : kCategories) {
    std::span<const std::int32_t> values = block.Column(IndexOf(category));
    std::size_t count = ChooseOffered(values, table.Lowest(category), offered);
    if (count == 0) continue;
    if (count == 1) {  // most blocks of a large BBS that reach the column at all
      std::size_t i = offered[0];
      bool unstored = !stored[i];
      Offer(table, category, block.User(i), stored[i]);
      if (unstored && stored[i]) table.Hold(*stored[i]);
      continue;
    }
    // The offered users best first (RanksAbove). Those of rising counters come in the opposite
    // order, and are taken from the last.
    const bool rising = RanksAbove(values, offered[count - 1], offered[0]);
    std::array<std::uint8_t, kRankRows> best;
    for (std::size_t k = 0; k < count; ++k) {
      std::uint8_t user = offered[rising ? count - 1 - k : k];
      std::size_t to = k;
      for (; to > 0 && RanksAbove(values, user, best[to - 1]); --to) best[to] = best[to - 1];
      best[to] = user;
    }
    // The column's ten of its rows and the offered users, as offering them one by one would leave
    // them: a row stays above an offered user of its value, being earlier in the file.
    std::array<RankTable::Slot, kRankRows> rows;
    int row = 1;
    std::size_t next = 0;
    for (RankTable::Slot& slot : rows) {
      if (next < count && values[best[next]] > table.Value(row, category)) {
        std::size_t i = best[next++];
        if (!stored[i]) {
          stored[i] = table.Store(block.User(i));
          table.Hold(*stored[i]);
        }
        slot = *stored[i];
      } else {
        slot = table.RowSlot(row++, category);
      }
    }
    table.SetColumn(category, rows);
  }
  for (std::size_t i = 0, size = block.Size(); i < size; ++i) {
    if (stored[i]) table.Release(*stored[i]);
  }
}

void RankTable::SetColumn(Category category, const std::array<Slot, kRankRows>& rows) {
  std::size_t column = IndexOf(category);
  for (Slot slot : rows) {
    if (slot != 0) ++references_[slot];  // first: a place that stays is never free meanwhile
  }
  std::size_t head = heads_[column];
  for (std::size_t r = 0; r < kRankRows; ++r) Release(rows_[column][(head + r) % kRing]);
  for (std::size_t r = 0; r < kRankRows; ++r) {
    rows_[column][(head + r) % kRing] = rows[r];
    values_[column][(head + r) % kRing] = entries_[rows[r]].counters[column];
  }
  lowest_[column] = values_[column][(head + kRankRows - 1) % kRing];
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
  Release(rows[(head + kRankRows - 1) % kRing]);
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
