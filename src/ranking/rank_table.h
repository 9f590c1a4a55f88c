// The six top-ten columns, filled by ordered insertion while the user file is scanned.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace galdern {

enum class Category : int { kCalls = 1, kUploads, kDownloads, kUploadKb, kDownloadKb, kMessages };

constexpr int kCategoryCount = 6;
constexpr int kRankRows = 10;
constexpr std::size_t kRankNameSize = 35;

constexpr std::array<Category, kCategoryCount> kCategories = {
    Category::kCalls,    Category::kUploads,    Category::kDownloads,
    Category::kUploadKb, Category::kDownloadKb, Category::kMessages};

// The place of a category's counter among the six, and of its column in the table: 0 to 5.
constexpr std::size_t IndexOf(Category category) {
  return static_cast<std::size_t>(static_cast<int>(category) - 1);
}

// The six counters of a user, in Category order.
using Counters = std::array<std::int32_t, kCategoryCount>;

// One user as the scan offers it: the decoded name and the six counters.
struct RankedUser {
  std::string_view name;
  Counters counters{};
};

// Up to 128 users as RankUsers takes them, in file order: their names, and each column's counters
// side by side, so that a column's are looked at together.
class UserBlock {
 public:
  static constexpr std::size_t kCapacity = 128;

  std::size_t Size() const { return size_; }
  bool Full() const { return size_ == kCapacity; }
  void Clear() { size_ = 0; }
  // The block must not be Full.
  void Add(const RankedUser& user) {
    names_[size_] = user.name;
    for (std::size_t c = 0; c < kCategoryCount; ++c) counters_[c][size_] = user.counters[c];
    ++size_;
  }

  RankedUser User(std::size_t i) const {
    RankedUser user{names_[i], {}};
    for (std::size_t c = 0; c < kCategoryCount; ++c) user.counters[c] = counters_[c][i];
    return user;
  }
  // Every user's counter of the column (IndexOf), in file order.
  std::span<const std::int32_t> Column(std::size_t column) const {
    return {counters_[column].data(), size_};
  }

 private:
  std::size_t size_ = 0;
  std::array<std::string_view, kCapacity> names_;
  std::array<std::array<std::int32_t, kCapacity>, kCategoryCount> counters_;
};

// A ranked user's name as stored: its first 35 bytes, filled up with spaces.
using RankName = std::array<char, kRankNameSize>;

// One slot of a column. An untouched slot is all zero, its Name included (35 bytes of 0).
struct RankEntry {
  RankName name{};
  Counters counters{};

  std::string_view Name() const { return {name.data(), name.size()}; }
  std::int32_t Counter(Category category) const { return counters[IndexOf(category)]; }
  // Only values above 0 ever enter a column, so a slot is filled exactly when its ranked
  // counter is not 0.
  bool IsFilledFor(Category category) const { return Counter(category) != 0; }
};

// Each column holds its rows as places in one store of entries, with the ranked counters beside
// them, in a ring: a user who enters a column moves the places above or below its row, whichever
// are fewer, and none at all at the top or the bottom; a block's users are merged in with one
// pass over the column. A user's name and counters are stored once, however many columns it
// enters.
class RankTable {
 public:
  using Slot = std::uint8_t;  // a place in the store

  // row counts from 1, the best.
  const RankEntry& Entry(int row, Category category) const {
    return entries_[RowSlot(row, category)];
  }
  // The ranked counter of the entry at row: Entry(row, category).Counter(category).
  std::int32_t Value(int row, Category category) const {
    return values_[IndexOf(category)][RingIndex(row, category)];
  }

  // Value(10, category), which a user's counter must pass to enter the column.
  std::int32_t Lowest(Category category) const { return lowest_[IndexOf(category)]; }
  // Every column's Lowest, in Category order.
  const Counters& Lowests() const { return lowest_; }

  // Stores the user's entry, its name as StoreFixed makes it, for the columns it enters; it is
  // put in one of them before the next user is stored (RankUsers holds it instead).
  Slot Store(const RankedUser& user);
  // Opens row of the category's column (the entries below move down one, row 10 is lost) and
  // puts the stored entry there.
  void InsertEntry(Category category, int row, Slot user);

 private:
  // Ten rows in a ring of sixteen places: row 1 at the column's head, the six behind row 10
  // unused.
  static constexpr std::size_t kRing = 16;
  template <typename T>
  using Ring = std::array<std::array<T, kRing>, kCategoryCount>;
  std::size_t RingIndex(int row, Category category) const {
    return (heads_[IndexOf(category)] + static_cast<std::size_t>(row - 1)) % kRing;
  }

  // The place of the entry at row.
  Slot RowSlot(int row, Category category) const {
    return rows_[IndexOf(category)][RingIndex(row, category)];
  }

  friend void RankUsers(RankTable& table, const UserBlock& block);

  // Makes rows the column's ten, best first; the places the column no longer uses are let go.
  void SetColumn(Category category, const std::array<Slot, kRankRows>& rows);

  // A place held for a block's user from when RankUsers stores it to the block's end, so that
  // every column that takes the user shares the one place.
  void Hold(Slot slot) { ++references_[slot]; }
  // One row or hold fewer uses the place; at none it is free.
  void Release(Slot slot) {
    if (slot != 0 && --references_[slot] == 0) free_[freeCount_++] = slot;
  }

  // Place 0 is the untouched entry, all zero; every other place is used by as many rows and
  // holds as references_ counts, and is free at 0. Sixty rows and the sixty users a block held,
  // or sixty rows and a user being stored, use at most 120.
  static constexpr std::size_t kPlaces = 2 + 2 * kCategoryCount * kRankRows;
  std::array<RankEntry, kPlaces> entries_{};
  std::array<std::uint8_t, kPlaces> references_{};
  std::array<Slot, kPlaces> free_ = FreePlaces();
  std::size_t freeCount_ = kPlaces - 1;
  Ring<Slot> rows_{};
  Ring<std::int32_t> values_{};
  std::array<std::size_t, kCategoryCount> heads_{};
  Counters lowest_{};

  static constexpr std::array<Slot, kPlaces> FreePlaces() {
    std::array<Slot, kPlaces> places{};
    for (std::size_t i = 1; i < kPlaces; ++i) places[i - 1] = static_cast<Slot>(i);
    return places;
  }
};

// Whether any of the counters passes its column's lowest (RankTable::Lowests), the only way a user
// enters a column. Most users of a large BBS pass none, so that each comparison goes the same way
// user after user, which the processor foresees.
inline bool PassesAny(const Counters& counters, const Counters& lowests) {
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    if (counters[i] > lowests[i]) return true;
  }
  return false;
}

// Offers the user to all six columns. A column takes the user at the first row whose counter
// is strictly less than the user's value, so ties keep file order and values of 0 or below
// never enter.
void RankUser(RankTable& table, const RankedUser& user);

// Ranks the block's users, leaving the table as RankUser for each in turn would: each column
// takes only the block's best ten that pass its lowest ranked counter, merged with its rows in one
// pass, so that users who would soon be lost never move a row.
void RankUsers(RankTable& table, const UserBlock& block);

}  // namespace galdern
