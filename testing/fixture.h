// Builds BBS files from readable descriptions, for tests and for the sample BBS.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"

namespace galdern::fixture {

using code_page::FromCp437;
using code_page::ToCp437;

// The settings, already in code page 437, and the file's length (at least the end of
// the last field, 1289 bytes, unless cut shorter on purpose).
struct ConfigFixture {
  std::string outputDir;
  std::string userDir;
  std::string bbsName;
  std::size_t length = 1289;
  std::string systemDir;  // the BBS's system directory, at offset 1056
};

std::string EncodeConfig(const ConfigFixture& config);

// Writes a counted field: the count byte, then the bytes, cut to the field's room.
void PutCountedField(std::string& file, std::size_t offset, std::size_t size, std::uint8_t count,
                     std::string_view bytes);

struct UserFixture {
  std::string name;  // code page 437
  std::int32_t calls = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t uploadKb = 0;
  std::int32_t downloadKb = 0;
  std::uint16_t messages = 0;
  std::optional<std::uint8_t> countByte;  // the name's length when unset
};

std::string EncodeUserRecord(const UserFixture& user);
// The records in order: the first is record 1, the sysop.
std::string EncodeUserFile(const std::vector<UserFixture>& users);

// The users of the small BBS behind the golden report files (with OutputDir "TXT\", BbsName
// "Mi BBS"): ties, over-range counters, a name with control bytes, a 35-byte name, a skipped
// record, a writer above 32767 messages, negative and zero counters.
std::vector<UserFixture> GoldenUsers();

// "name,calls,uploads,downloads,upload KB,download KB,messages" lines; "#" starts a comment
// line; a name may be quoted with double quotes. Names are UTF-8.
std::vector<UserFixture> ParseUsersCsv(std::string_view csv);

// A sample BBS described as "key = value" lines: OutputDir, UserDir, SystemDir, BbsName (UTF-8),
// Length, and where the files go: make-dir (repeatable), config-file and users-file, relative to
// the BBS directory.
struct BbsLayout {
  ConfigFixture config;
  std::vector<std::string> directories;
  std::string configFile = "Config.Ra";
  std::string usersFile = "users.bbs";
};

BbsLayout ParseLayout(std::string_view text);

// Lays the BBS out in directory: Config.Ra, the directories and the user file.
void WriteBbs(const std::filesystem::path& directory, const BbsLayout& layout,
              const std::vector<UserFixture>& users);

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace galdern::fixture
