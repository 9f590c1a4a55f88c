#include "ranking/rank_table.h"

#include <algorithm>
#include <array>
#include <optional>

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

struct Candidate {
  std::int32_t value;
  std::uint32_t order;  // in the block, which is file order
};

// Keeps the best ten of more than ten candidates in file order (a greater value, or the same one
// earlier in the file), at the front, and returns ten. No candidate below bound is among them.
std::size_t KeepBestTen(std::span<Candidate> candidates, std::int32_t bound) {
  // The candidates at or above it, still in file order: ten at least.
  std::size_t kept = 0;
  for (const Candidate& candidate : candidates) {
    if (candidate.value >= bound) candidates[kept++] = candidate;
  }
  if (kept > kRankRows) {
    auto better = [](const Candidate& a, const Candidate& b) {
      return a.value > b.value || (a.value == b.value && a.order < b.order);
    };
    auto best = candidates.begin() + kRankRows;
    std::nth_element(candidates.begin(), best, candidates.begin() + kept, better);
    std::sort(candidates.begin(), best,
              [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
  }
  return kRankRows;
}

}  // namespace

void RankUser(RankTable& table, const RankedUser& user) {
  if (!PassesAny(user.counters, table.Lowests())) return;
  std::optional<RankTable::Slot> stored;
  for (Category category : kCategories) Offer(table, category, user, stored);
}

void RankUsers(RankTable& table, std::span<const RankedUser> users) {
  constexpr std::size_t kChunk = 128;
  for (; users.size() > kChunk; users = users.subspan(kChunk)) {
    RankUsers(table, users.first(kChunk));
  }
  // Where each user of the chunk is stored, once it enters a column.
  std::array<std::optional<RankTable::Slot>, kChunk> stored{};
  std::array<Candidate, kChunk> candidates;
  for (Category category : kCategories) {
    std::size_t column = IndexOf(category);
    // The column's candidates, in file order: the users who pass its lowest at the chunk's start.
    // Only they can pass it later in the chunk, since the lowest only rise.
    //
    // Dealt in turn to ten groups, each of which keeps its best value: once there are ten
    // candidates, ten of them are at least the least of those bests, which the tenth best is
    // then not below. Values that rise or fall through the chunk make it the tenth best itself.
    const std::int32_t lowest = table.Lowest(category);
    std::size_t count = 0;
    std::array<std::int32_t, kRankRows> groupBest;
    groupBest.fill(lowest);
    std::size_t group = 0;
    for (std::uint32_t i = 0; i < users.size(); ++i) {
      std::int32_t value = users[i].counters[column];
      if (value <= lowest) continue;
      candidates[count++] = {value, i};
      groupBest[group] = std::max(groupBest[group], value);
      group = group + 1 == kRankRows ? 0 : group + 1;
    }
    // Of more than ten, the best ten (a greater value, or the same one earlier in the file): any
    // other has ten better ones in the chunk, which all enter after or before it, and would be
    // lost by the time the chunk ends.
    if (count > kRankRows) {
      std::int32_t bound = *std::min_element(groupBest.begin(), groupBest.end());
      count = KeepBestTen({candidates.data(), count}, bound);
    }
    for (std::size_t k = 0; k < count; ++k) {
      std::uint32_t i = candidates[k].order;
      bool unstored = !stored[i];
      Offer(table, category, users[i], stored[i]);
      // Held for the other columns: the rest of this column may lose it before they take it.
      if (unstored && stored[i]) table.Hold(*stored[i]);
    }
  }
  for (const std::optional<RankTable::Slot>& slot : stored) {
    if (slot) table.Release(*slot);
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
