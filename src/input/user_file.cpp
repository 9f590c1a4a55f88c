#include "input/user_file.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "base/dos_names.h"
#include "input/counted_text.h"
#include "input/user_record_format.h"

namespace galdern {
namespace {

using namespace user_record_format;

constexpr std::size_t kRecordsPerBlock = UserBlock::kCapacity;

// The cast to unsigned char comes first because a signed char of 0x80 would widen to 0xFFFFFF80
// and spoil the higher bytes. Bytes 04 03 02 01 give 0x01020304.
std::uint32_t DecodeFixed32(const char* p) {
  auto byte = [p](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

std::uint16_t DecodeFixed16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                    static_cast<unsigned char>(p[1]) << 8);
}

// The name field's count byte is 0 exactly when the name is empty.
bool HasName(const char* record) { return record[kNameOffset] != '\0'; }

std::string_view DecodeName(const char* record) {
  return CountedText({record + kNameOffset, kNameFieldSize});
}

Counters DecodeCounters(const char* record) {
  Counters counters;
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    counters[i] = static_cast<std::int32_t>(DecodeFixed32(&record[kCountersOffset + 4 * i]));
  }
  // The BBS stores the messages posted as an unsigned word: 40000 messages are 40000.
  counters[IndexOf(Category::kMessages)] = DecodeFixed16(&record[kMsgsPostedOffset]);
  return counters;
}

}  // namespace

RankedUser DecodeUserRecord(std::string_view record) {
  return {DecodeName(record.data()), DecodeCounters(record.data())};
}

UserFileScan ScanUserFile(Files& files, std::string_view path, RankTable& table) {
  using user_record_format::kRecordSize;
  std::unique_ptr<File> file = files.Open(path, Access::kRead);
  std::uint64_t size = file->Size();
  std::uint64_t recordCount = size / kRecordSize;
  if (recordCount > kMaxUserRecords) {
    RaiseFailure(
        FailureCode::kOverflow, SourceLocation::current(),
        {file->HostName(), std::to_string(recordCount) + " records; a run counts at most " +
                               std::to_string(kMaxUserRecords)});
  }

  UserFileScan scan;
  scan.records = recordCount;
  scan.leftOver = size % kRecordSize;
  // One block for the whole scan, no larger than the records there are to read, and not
  // cleared: each byte a record is decoded from is read into it, or filled in below where the
  // file shrank under the scan. A small user file then costs no 130 KB of zeroes.
  std::size_t blockRecords = static_cast<std::size_t>(
      std::min<std::uint64_t>(kRecordsPerBlock, recordCount > 1 ? recordCount - 1 : 0));
  std::unique_ptr<char[]> block(new char[blockRecords * kRecordSize]);
  UserBlock users;  // a block's users who may enter a column, ranked together
  for (std::uint64_t first = 2; first <= recordCount; first += kRecordsPerBlock) {
    std::size_t records = static_cast<std::size_t>(
        std::min<std::uint64_t>(kRecordsPerBlock, recordCount - first + 1));
    std::size_t wanted = records * kRecordSize;
    std::size_t got = file->ReadAt((first - 1) * kRecordSize, {block.get(), wanted});
    // A file that shrank under the scan reads as 0 bytes: such records have no name.
    std::fill(block.get() + got, block.get() + wanted, '\0');
    // Only a user who passes a column's lowest counter now can enter it within the block, since
    // the lowest only rise: most users of a large BBS are not handed to the ranking at all. (A
    // copy, which the stores below cannot change.)
    const Counters lowests = table.Lowests();
    users.Clear();
    for (std::size_t r = 0; r < records; ++r) {
      const char* record = &block[r * kRecordSize];
      Counters counters = DecodeCounters(record);
      // The name is looked at only where it decides something: for a user who may enter a
      // column, and until one user is found.
      if (!PassesAny(counters, lowests)) {
        scan.anyUser = scan.anyUser || HasName(record);
        continue;
      }
      if (!HasName(record)) continue;
      scan.anyUser = true;
      users.Add({DecodeName(record), counters});
    }
    RankUsers(table, users);
  }
  scan.identity = file->Identity();
  file->Close();
  return scan;
}

std::string UserFilePath(std::string_view userDir) {
  // No separator is added: "C:\RA" gives "c:\rausers.bbs".
  return dos_names::AsciiLowered(std::string(userDir) + "users.bbs");
}

}  // namespace galdern
