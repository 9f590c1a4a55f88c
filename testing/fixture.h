// Builds BBS files from readable descriptions, for tests and for the sample BBS.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"

namespace galdern::kit {

using code_page::FromCp437;
using code_page::ToCp437;

// The settings, already in code page 437, and the file's length (at least the end of
// the last field, 1289 bytes, unless cut shorter on purpose).
struct ConfigFixture {
  std::string outputDir;
  std::string userDir;
  std::string bbsName;
  std::string systemDir;  // the BBS's system directory, at offset 1056
  std::size_t length = 1289;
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

// Splits at CR LF; the bytes after the last line end, if any, are the last piece.
std::vector<std::string> SplitLines(std::string_view bytes);

// A fresh directory that anyone may enter (so that a run as another user can use it too),
// removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Has(const std::string& name) const;  // a dangling link counts

 private:
  std::filesystem::path path_;
};

// A TempDir that is the current directory while it lives; the old one comes back at the end.
class CurrentTempDir : public TempDir {
 public:
  CurrentTempDir();
  ~CurrentTempDir();

 private:
  std::filesystem::path previous_;
};

}  // namespace galdern::kit
