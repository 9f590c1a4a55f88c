// The scan of the BBS user file: 1016-byte records, the first one never ranked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/files.h"
#include "input/user_record_format.h"
#include "ranking/rank_table.h"

namespace galdern {

// The record count is a signed 16-bit value: a file of more records ends the run.
inline constexpr std::uint64_t kMaxUserRecords = 32767;

// Decodes the fields the ranking uses from one whole record.
RankedUser DecodeUserRecord(std::string_view record);

// What a scan found: the file it read, and whether it found any user to offer to the ranking.
struct UserFileScan {
  FileIdentity identity;
  bool anyUser = false;        // a record after the first has a name
  std::uint64_t records = 0;   // whole records, the first one among them
  std::uint64_t leftOver = 0;  // bytes after the last whole record, which are not read
};

// Ranks records 2 to the last whole record as RankUser for each in turn would, in file order,
// leaving out records whose name is empty: a block at a time, through RankUsers. Holds one
// fixed-size block of records, never the file.
UserFileScan ScanUserFile(Files& files, std::string_view path, RankTable& table);

// The user file's name: UserDir followed by "users.bbs", with the letters A to Z made small (as
// the BBS's DOS names ignore case). It is probed, scanned and named in the error line.
std::string UserFilePath(std::string_view userDir);

}  // namespace galdern
