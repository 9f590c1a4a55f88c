/*
 * Offers made-up users to a RankTable and reads the rows back, to pin down who enters a column, on
 * which row, and who drops out. Column gives the short view of names and values; where padding,
 * unfilled rows or the other counters matter, the tests read Entry directly. The last test has no
 * table written out by hand: it takes what RankUser leaves, user by user, as the expected result
 * for RankUsers, so it rests on the tests before it.
 */
#include "ranking/rank_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace galdern {
namespace {

// The other five counters stay zero, so a user given a value above zero here enters one column and
// leaves the rest alone.
RankedUser UserWith(std::string_view name, Category category, std::int32_t value) {
  RankedUser user{name, {}};
  user.counters[IndexOf(category)] = value;
  return user;
}

// (name, value) of the filled rows of a column, best first.
std::vector<std::pair<std::string, std::int32_t>> Column(const RankTable& table, Category c) {
  std::vector<std::pair<std::string, std::int32_t>> rows;
  for (int row = 1; row <= kRankRows && table.Entry(row, c).IsFilledFor(c); ++row) {
    // Stored names are padded with spaces, so the cut at the first space gives back the name as
    // offered. A test name with a space in it would be shortened.
    std::string name(table.Entry(row, c).Name());
    rows.emplace_back(name.substr(0, name.find(' ')), table.Entry(row, c).Counter(c));
  }
  return rows;
}

using Rows = std::vector<std::pair<std::string, std::int32_t>>;

TEST(RankUserTest, TiesKeepFileOrderAndAGreaterValueMovesThemDown) {
  RankTable table;
  const std::pair<const char*, std::int32_t> offered[] = {
      {"a", 7}, {"b", 5}, {"c", 5}, {"d", 5}, {"e", 6}};
  // e comes last with 6 and goes above the three fives, which move down one row and stay in the
  // order b, c, d.
  for (const auto& [name, value] : offered)
    RankUser(table, UserWith(name, Category::kUploads, value));
  EXPECT_EQ(Column(table, Category::kUploads),
            (Rows{{"a", 7}, {"e", 6}, {"b", 5}, {"c", 5}, {"d", 5}}));
  EXPECT_TRUE(Column(table, Category::kCalls).empty()) << "columns are independent";
}

TEST(RankUserTest, TheEleventhUserEntersOnlyAboveRowTen) {
  RankTable table;
  for (int i = 0; i < 10; ++i) {
    RankUser(table,
             UserWith(std::string(1, static_cast<char>('a' + i)), Category::kCalls, 100 - i));
  }
  RankUser(table, UserWith("equal", Category::kCalls, 91));
  RankUser(table, UserWith("below", Category::kCalls, 50));
  EXPECT_EQ(Column(table, Category::kCalls).back(),
            (std::pair<std::string, std::int32_t>{"j", 91}));
  // Row ten holds j with 91. 92 beats that but ties with i on row nine, so the newcomer goes below
  // i and j drops out.
  RankUser(table, UserWith("greater", Category::kCalls, 92));
  Rows column = Column(table, Category::kCalls);
  ASSERT_EQ(column.size(), 10u);
  EXPECT_EQ(column[8], (std::pair<std::string, std::int32_t>{"i", 92}));
  EXPECT_EQ(column[9], (std::pair<std::string, std::int32_t>{"greater", 92}));
  RankUser(table, UserWith("top", Category::kCalls, 1000));
  EXPECT_EQ(Column(table, Category::kCalls).front().first, "top");
  EXPECT_EQ(Column(table, Category::kCalls).back().first, "i");
}

TEST(RankUserTest, ZeroAndNegativeValuesNeverEnter) {
  RankTable table;
  for (std::int32_t value : {0, -1, INT32_MIN}) {
    for (Category category : kCategories) RankUser(table, UserWith("n", category, value));
  }
  // A default entry has 35 NUL bytes for its name, while a stored name is padded with spaces, so
  // even a row written with an empty name would differ from it.
  const RankEntry untouched{};
  for (Category category : kCategories) {
    for (int row = 1; row <= kRankRows; ++row) {
      EXPECT_EQ(table.Entry(row, category).Name(), untouched.Name());
      EXPECT_EQ(table.Entry(row, category).counters, untouched.counters);
    }
  }
  EXPECT_EQ(untouched.Name(), std::string(35, '\0'));
}

TEST(RankUserTest, AnEntryIsASnapshotOfAllSixValuesAndAPaddedName) {
  RankTable table;
  // Three of the six values are above zero, so the user enters three columns, and the entry in
  // each carries the zeros and the -4 as well.
  RankUser(table, RankedUser{"Ana", {3, 0, -4, 9, 0, 65535}});
  const RankEntry& calls = table.Entry(1, Category::kCalls);
  EXPECT_EQ(calls.Name(), "Ana" + std::string(32, ' '));
  EXPECT_EQ(calls.counters, (Counters{3, 0, -4, 9, 0, 65535}));
  EXPECT_EQ(table.Entry(1, Category::kUploadKb).counters, calls.counters);
  EXPECT_EQ(table.Entry(1, Category::kMessages).Counter(Category::kMessages), 65535);
  EXPECT_FALSE(table.Entry(1, Category::kUploads).IsFilledFor(Category::kUploads));
  EXPECT_FALSE(table.Entry(1, Category::kDownloads).IsFilledFor(Category::kDownloads));

  RankUser(table, RankedUser{std::string(35, 'N'), {4, 0, 0, 0, 0, 0}});
  EXPECT_EQ(table.Entry(1, Category::kCalls).Name(), std::string(35, 'N'));
}

TEST(InsertEntryTest, OpensTheRowAndLosesRowTen) {
  RankTable table;
  for (int i = 1; i <= 10; ++i)
    RankUser(table, UserWith(std::to_string(i), Category::kCalls, 11 - i));
  // The row is given here, not found from the value: last has the same 1 as the user on row ten, a
  // tie that RankUser would turn away.
  table.InsertEntry(Category::kCalls, 10, table.Store(UserWith("last", Category::kCalls, 1)));
  EXPECT_EQ(Column(table, Category::kCalls)[8].first, "9");
  EXPECT_EQ(Column(table, Category::kCalls)[9].first, "last");
  table.InsertEntry(Category::kCalls, 1, table.Store(UserWith("first", Category::kCalls, 50)));
  Rows column = Column(table, Category::kCalls);
  EXPECT_EQ(column[0].first, "first");
  EXPECT_EQ(column[1].first, "1");
  EXPECT_EQ(column[9].first, "9");
}

// RankUsers for the users, in blocks as full as a UserBlock holds.
void RankInBlocks(RankTable& table, std::span<const RankedUser> users) {
  UserBlock block;
  for (const RankedUser& user : users) {
    block.Add(user);
    if (block.Full()) {
      RankUsers(table, block);
      block.Clear();
    }
  }
  // Ranks what is left after the last full block. When the users fill their blocks exactly this
  // one is empty, and RankUsers must then change nothing.
  RankUsers(table, block);
}

// Users offered a block at a time leave the table as the same users offered one by one: for
// counters that tie often, rise (every user enters every column), fall (none after the tenth
// enters), rise in one column and fall in another, rise from one run of 128 to the next but fall
// within each, or are spread wide (the best ten of a block lie anywhere in it); in blocks shorter
// and longer than the 128 a column takes the best ten of.
TEST(RankUsersTest, LeaveTheTableAsRankUserForEachInTurnWould) {
  std::mt19937 random(51);
  enum Trend { kTies, kRising, kFalling, kMixed, kSawtooth, kWide };
  for (Trend trend : {kTies, kRising, kFalling, kMixed, kSawtooth, kWide}) {
    // The 700 users do not divide evenly: 128 gives five full blocks and one of 60, and 300 ends
    // with one of 100.
    for (std::size_t block :
         {std::size_t{1}, std::size_t{10}, std::size_t{128}, std::size_t{300}}) {
      SCOPED_TRACE(::testing::Message() << "trend " << trend << ", blocks of " << block);
      std::vector<std::string> names;
      std::vector<RankedUser> users;
      // The names are finished before a user refers to one, because a growing vector moves its
      // strings.
      for (int i = 0; i < 700; ++i) names.push_back(std::string("u").append(std::to_string(i)));
      for (int i = 0; i < 700; ++i) {
        RankedUser user{names[static_cast<std::size_t>(i)], {}};
        for (std::size_t c = 0; c < kCategoryCount; ++c) {
          std::int32_t tie = std::uniform_int_distribution<std::int32_t>(-1, 6)(random);
          std::int32_t wide = std::uniform_int_distribution<std::int32_t>(-9, 1 << 30)(random);
          bool rising = trend == kRising || (trend == kMixed && c % 2 == 0);
          // The sawtooth gives 128 down to 1 for the first 128 users, then 256 down to 129, so the
          // first user of a run beats all of the run before. Rising goes from 1 to 700 and falling
          // from 700 to 1, so neither offers a value that zero would keep out; ties and wide can.
          user.counters[c] = trend == kTies       ? tie
                             : trend == kWide     ? wide
                             : trend == kSawtooth ? (i / 128 + 1) * 128 - i % 128
                             : rising             ? i + 1
                                                  : 700 - i;
        }
        users.push_back(user);
      }
      RankTable oneByOne, inBlocks;
      for (const RankedUser& user : users) RankUser(oneByOne, user);
      for (std::size_t first = 0; first < users.size(); first += block) {
        RankInBlocks(inBlocks,
                     std::span(users).subspan(first, std::min(block, users.size() - first)));
      }
      // Reads all ten rows by Entry and not by Column, so that unfilled rows and the five counters
      // a column is not ordered by must agree too.
      for (Category category : kCategories) {
        for (int row = 1; row <= kRankRows; ++row) {
          EXPECT_EQ(inBlocks.Entry(row, category).Name(), oneByOne.Entry(row, category).Name())
              << "category " << static_cast<int>(category) << " row " << row;
          EXPECT_EQ(inBlocks.Entry(row, category).counters, oneByOne.Entry(row, category).counters);
        }
      }
    }
  }
}

}  // namespace
}  // namespace galdern
