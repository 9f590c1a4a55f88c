// Random user files against the simple model of the top-ten tables.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "input/user_file.h"
#include "testing/rank_model.h"
#include "testing/test_util.h"

namespace galdern {
namespace {

// Few distinct values, so that ties, zeros and negatives are common; now and then an extreme.
std::int32_t RandomValue(std::mt19937& random) {
  switch (std::uniform_int_distribution<int>(0, 9)(random)) {
    case 0:
      return 0;
    case 1:
      return -std::uniform_int_distribution<std::int32_t>(1, 5)(random);
    case 2:
      // The raw 32 bits are taken as signed, so draws from 0x80000000 up come out negative:
      // 0xFFFFFFFF is -1.
      return static_cast<std::int32_t>(random());
    default:
      return std::uniform_int_distribution<std::int32_t>(1, 8)(random);
  }
}

std::string RandomUserFile(std::mt19937& random) {
  // Zero gives an empty file and one gives only the record that is never ranked, so both edges
  // turn up.
  int records = std::uniform_int_distribution<int>(0, 300)(random);
  // Each column's counters are random, rise with the record (every user enters that column) or
  // fall (none after the tenth does): users enter some columns and leave others.
  enum Trend { kRandom, kRising, kFalling };
  // Starts as kRandom throughout, and about half of the files keep it so; the others draw a trend
  // for each column, which may again be kRandom.
  std::array<Trend, kCategoryCount> trends{};
  if (random() % 2 == 0) {
    for (Trend& trend : trends) trend = static_cast<Trend>(random() % 3);
  }
  std::vector<kit::UserFixture> users;
  for (int r = 0; r < records; ++r) {
    kit::UserFixture user;
    user.name = std::string("u").append(std::to_string(r));
    // The count byte alone empties the name; its text stays in the record, so a scan that looked
    // at the letters would rank this user.
    if (random() % 8 == 0) user.countByte = 0;  // skipped
    std::array<std::int32_t, kCategoryCount> value;
    for (std::size_t c = 0; c < value.size(); ++c) {
      // With 300 records, record 2 (r = 1) gets 2 in a rising column and 299 in a falling one.
      value[c] = trends[c] == kRising    ? r + 1
                 : trends[c] == kFalling ? records - r
                                         : RandomValue(random);
    }
    user.calls = value[0];
    user.uploads = value[1];
    user.downloads = value[2];
    user.uploadKb = value[3];
    user.downloadKb = value[4];
    // Keeps the low 16 bits, so -1 is stored as 65535; the model works from the encoded file and
    // meets the same value.
    user.messages = static_cast<std::uint16_t>(value[5]);
    users.push_back(user);
  }
  std::string file = kit::EncodeUserFile(users);
  file.append(random() % 1016, 'x');  // a partial record, never read
  return file;
}

::testing::AssertionResult SameAsModel(const RankTable& table, const kit::ModelTable& model) {
  for (Category category : kCategories) {
    const auto& column = model[IndexOf(category)];
    for (int row = 1; row <= kRankRows; ++row) {
      const RankEntry& entry = table.Entry(row, category);
      RankEntry untouched;
      // Rows count from 1, the model's column from 0: with three users in it, rows 1 to 3 are
      // compared with column[0] to column[2] and the later rows with a default RankEntry.
      bool filled = static_cast<std::size_t>(row) <= column.size();
      const kit::ModelEntry* expected = filled ? &column[row - 1] : nullptr;
      bool same = filled ? entry.Name() == expected->name &&
                               std::equal(entry.counters.begin(), entry.counters.end(),
                                          expected->counters.begin())
                         : entry.Name() == untouched.Name() && entry.counters == untouched.counters;
      if (!same) {
        return ::testing::AssertionFailure()
               << "category " << static_cast<int>(category) << " row " << row;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ScanUserFilePropertyTest, RandomFilesRankAsTheModelSays) {
  kit::CurrentTempDir dir;
  kit::TestHost host;
  std::uint32_t seed = std::random_device()();
  if (const char* fixed = std::getenv("GALDERN_SEED"))
    seed = static_cast<std::uint32_t>(std::stoul(fixed));
  // One generator runs through the rounds, so a repeat with the same seed passes through the
  // earlier rounds to reach the failing one.
  std::mt19937 random(seed);
  for (int round = 0; round < 200; ++round) {
    std::string file = RandomUserFile(random);
    kit::WriteFile("users.bbs", file);
    RankTable table;
    ScanUserFile(host.files, "users.bbs", table);
    ASSERT_TRUE(SameAsModel(table, kit::ModelTopTen(file)))
        << "round " << round << "; repeat with GALDERN_SEED=" << seed;
  }
}

}  // namespace
}  // namespace galdern
