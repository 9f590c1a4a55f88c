/*
 * Writes user files with chosen records and lengths, scans them into a fresh rank table and checks
 * who is ranked and in what order. Bytes go through a real file on disk, and the Calls column is
 * then turned back into a list of names to compare. The cases cover record boundaries, decoding,
 * the record limit and a file that yields less than its size promised. A last test scans real BBS
 * data where it is present and checks only the order of the columns.
 */
#include "input/user_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "run/failure_report.h"
#include "testing/test_util.h"

namespace galdern {
namespace {

using kit::DelegatingFile;

using kit::EncodeUserFile;
using kit::EncodeUserRecord;
using kit::UserFixture;
using kit::WriteFile;

class ScanUserFileTest : public ::testing::Test {
 protected:
  RankTable Scan(const std::string& bytes) {
    WriteFile("users.bbs", bytes);
    RankTable table;
    ScanUserFile(host.files, "users.bbs", table);
    return table;
  }
  // Names in the Calls column, best first.
  static std::vector<std::string> CallsColumn(const RankTable& table) {
    std::vector<std::string> names;
    for (int row = 1; row <= kRankRows; ++row) {
      const RankEntry& entry = table.Entry(row, Category::kCalls);
      if (entry.IsFilledFor(Category::kCalls)) {
        std::string name(entry.Name());
        // Cuts the padding after the name. For a name of spaces only, find_last_not_of gives npos,
        // and npos + 1 wraps to 0, so the result is an empty string.
        names.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
      }
    }
    return names;
  }
  // A sparse file of the given length whose record `at` (from 1) holds user.
  static void WriteSparse(std::uint64_t length, std::uint64_t at, const UserFixture& user) {
    // Emptied first, so that growing the file fills it with zero bytes: the other records then
    // have a count byte of 0 and no name.
    kit::WriteFile("users.bbs", "");
    std::filesystem::resize_file("users.bbs", length);
    // Opened for reading too, because std::ios::out alone would cut the file back to nothing.
    std::fstream file("users.bbs", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>((at - 1) * 1016));
    std::string record = EncodeUserRecord(user);
    file.write(record.data(), static_cast<std::streamsize>(record.size()));
    ASSERT_TRUE(file.good());
  }

  // Members are destroyed in reverse order, so the host goes before the directory it worked in.
  kit::CurrentTempDir dir;
  kit::TestHost host;
};

TEST_F(ScanUserFileTest, RanksRecordsTwoToTheLastWholeRecord) {
  // Has the most calls, so it would head the column if record 1 were ranked.
  const UserFixture sysop{"Sysop", 1000};
  const UserFixture second{"Second", 20};
  const UserFixture third{"Third", 30};
  std::string three = EncodeUserFile({sysop, second, third});
  struct Case {
    std::string bytes;
    std::vector<std::string> ranked;
  };
  const Case cases[] = {
      {"", {}},
      {three.substr(0, 1016), {}},
      {three.substr(0, 2031), {}},
      {three.substr(0, 2032), {"Second"}},
      {three.substr(0, 3047), {"Second"}},  // the partial third record is not read
      {three, {"Third", "Second"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CallsColumn(Scan(c.bytes)), c.ranked) << c.bytes.size();
}

// The hidden user's 500 calls would come first if ranked. A single space is a name, and a count
// byte of 200 is held to the 35 characters of the field.
TEST_F(ScanUserFileTest, OnlyAnEmptyDecodedNameLeavesARecordOut) {
  UserFixture hiddenName{"Hidden", 500};
  hiddenName.countByte = 0;
  UserFixture space{" ", 40};
  UserFixture longCount{std::string(35, 'L'), 30};
  longCount.countByte = 200;
  RankTable table = Scan(EncodeUserFile({{"Sysop", 1}, hiddenName, space, longCount}));
  EXPECT_EQ(CallsColumn(table), (std::vector<std::string>{"", std::string(35, 'L')}));
  EXPECT_EQ(table.Entry(1, Category::kCalls).Name(), std::string(35, ' '));
}

TEST_F(ScanUserFileTest, DecodesTheCountersLittleEndianAndMessagesUnsigned) {
  // Four different bytes show a wrong byte order: 0x01020304 would read as 0x04030201. As a signed
  // word, 40000 would be -25536.
  UserFixture user{"Writer", 0x01020304, -2, 3, 0x7FFFFFFF, 5, 40000};
  std::string record = EncodeUserRecord(user);
  RankedUser decoded = DecodeUserRecord(record);
  EXPECT_EQ(decoded.name, "Writer");
  EXPECT_EQ(decoded.counters, (Counters{0x01020304, -2, 3, 0x7FFFFFFF, 5, 40000}));
  RankTable table = Scan(EncodeUserFile({{"Sysop"}, user}));
  EXPECT_EQ(table.Entry(1, Category::kMessages).Counter(Category::kMessages), 40000);
}

TEST_F(ScanUserFileTest, ReadsUpToRecord32767) {
  // One byte short of 32768 records, so the division still gives 32767 and the scan is allowed.
  WriteSparse(32767ull * 1016 + 1015, 32767, {"Last", 7});
  EXPECT_EQ(CallsColumn(Scan(kit::ReadFile("users.bbs"))), std::vector<std::string>{"Last"});
}

TEST_F(ScanUserFileTest, MoreRecordsThanASigned16BitCountIsOverflow) {
  // 2^32 + 2032 bytes would wrap to two records in a 32-bit length.
  for (std::uint64_t length : {32768ull * 1016, 40000ull * 1016, (1ull << 32) + 2032}) {
    // The user in record 2 would be ranked if reading began, so the empty first row checked below
    // shows that the limit is tested before that.
    WriteSparse(length, 2, {"Second", 9});
    RankTable table;
    try {
      ScanUserFile(host.files, "users.bbs", table);
      ADD_FAILURE() << "no overflow at " << length;
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::kOverflow);
      EXPECT_EQ(FailureLocation(failure.where()).substr(0, 5),
                kit::FileNumber("src/input/user_file.cpp") + ":");
      EXPECT_FALSE(table.Entry(1, Category::kCalls).IsFilledFor(Category::kCalls));
    }
  }
}

// A file that has fewer bytes than its size said when the scan began: reads past the new end
// give nothing.
class ShrunkFile final : public DelegatingFile {
 public:
  ShrunkFile(std::unique_ptr<File> real, std::uint64_t length)
      : DelegatingFile(std::move(real)), length_(length) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<char> into, SourceLocation where) override {
    // Must come before the subtraction below, which is unsigned and would wrap for an offset past
    // the end.
    if (offset >= length_) return 0;
    // With a length of 100584, a read of 2032 bytes at 99568 is cut to 1016.
    return DelegatingFile::ReadAt(
        offset, into.first(std::min<std::uint64_t>(into.size(), length_ - offset)), where);
  }

 private:
  std::uint64_t length_;
};

TEST_F(ScanUserFileTest, AFileThatShrinksDuringTheScanRanksNoUserTwice) {
  std::vector<UserFixture> users;
  // Calls rise with the record number, so the last records still readable are the ones that rank.
  for (int r = 1; r <= 300; ++r) users.push_back({"User " + std::to_string(r), r});
  WriteFile("users.bbs", EncodeUserFile(users));
  struct ShrinkingFiles final : kit::MachineFiles {
    std::unique_ptr<File> Open(std::string_view name, Access access,
                               SourceLocation where) override {
      return std::make_unique<ShrunkFile>(MachineFiles::Open(name, access, where), 99 * 1016);
    }
  } shrinking;
  RankTable table;
  ScanUserFile(shrinking, "users.bbs", table);
  std::vector<std::string> expected;
  // Records 99 down to 90; bytes left in the block from an earlier read would show up here as
  // repeated names.
  for (int r = 99; r > 89; --r) expected.push_back("User " + std::to_string(r));
  EXPECT_EQ(CallsColumn(table), expected);
}

TEST(ScanRealUserFileTest, RanksTheUsersOfARealBbs) {
  std::filesystem::path real = GALDERN_REAL_BBS_DIR "/USERS.BBS";
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "no real BBS data at " << real;
  kit::CurrentTempDir dir;
  kit::TestHost host;
  RankTable table;
  ScanUserFile(host.files, real.string(), table);
  // Every column keeps its order and its filled prefix.
  for (Category category : kCategories) {
    // Once false it stays false for the column, so a filled row below an empty one fails the test.
    bool filled = true;
    for (int row = 1; row <= kRankRows; ++row) {
      const RankEntry& entry = table.Entry(row, category);
      if (!entry.IsFilledFor(category)) filled = false;
      EXPECT_EQ(entry.IsFilledFor(category), filled);
      if (row > 1) {
        // Equal counters are allowed, since ties may stand in neighbouring rows.
        EXPECT_LE(entry.Counter(category), table.Entry(row - 1, category).Counter(category));
      }
    }
  }
}

}  // namespace
}  // namespace galdern
