/*
 * Turns readable descriptions of a BBS into the exact bytes of its files and puts them on disk.
 * Text goes through ParseLayout and ParseUsersCsv into fixtures, where names become code page 437;
 * EncodeConfig and EncodeUserFile then place the values at fixed offsets, and WriteBbs stores both
 * results under one directory. The encoders copy strings as they are, so a fixture filled by hand
 * must hold converted text already. The temporary directory classes reuse WriteFile and ReadFile
 * and clean up through their destructors.
 */
#include "testing/fixture.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace galdern::kit {
namespace {

// Stores the lowest byte first: 0x01020304 becomes 04 03 02 01. The record must already reach
// offset + 4, since indexing does not grow it.
void PutFixed32(std::string& record, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<char>(value >> (8 * i));
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The carriage return is dropped only at the back, so files with CR LF line ends parse like
  // those with LF.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The pieces are views into text, which must outlive them. A final newline adds no empty piece,
// but a blank line in between does: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::vector<std::string> CsvFields(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      // Quotes only switch the meaning of commas and are not kept: "a, b",5 gives the two fields
      // a, b and 5.
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.push_back(std::string(Trim(field)));
      field.clear();
    } else {
      field += c;
    }
  }
  // No comma follows the last field, so it is added here; a line that ends in a comma therefore
  // yields an empty last field.
  fields.push_back(std::string(Trim(field)));
  return fields;
}

}  // namespace

// size includes the count byte, so it must be at least 1. The count is stored as given, even if it
// disagrees with bytes, which lets a test build a field whose count is off. With size 36, at most
// 35 bytes are copied, and any room left keeps what was there.
void PutCountedField(std::string& file, std::size_t offset, std::size_t size, std::uint8_t count,
                     std::string_view bytes) {
  if (file.size() < offset + size) file.resize(offset + size, '\0');
  file[offset] = static_cast<char>(count);
  file.replace(offset + 1, std::min(bytes.size(), size - 1), bytes.substr(0, size - 1));
}

std::string EncodeConfig(const ConfigFixture& config) {
  // The layout is stated here again on purpose, apart from the readers' config_format.h, so that
  // one wrong offset cannot be right on both sides of a test.
  std::string file(1289, '\0');
  auto put = [&file](std::size_t offset, std::size_t size, const std::string& text) {
    // The count is capped like the text: a 70-byte path in a 61-byte field gets count 60.
    PutCountedField(file, offset, size, static_cast<std::uint8_t>(std::min(text.size(), size - 1)),
                    text);
  };
  put(812, 61, config.outputDir);
  put(995, 61, config.userDir);
  put(1056, 61, config.systemDir);
  put(1258, 31, config.bbsName);
  // The cut comes after every field is in place, so a short length truncates as a damaged file
  // would: 1000 leaves the count and four characters of userDir. A greater length pads with zeros.
  file.resize(config.length, '\0');
  return file;
}

std::string EncodeUserRecord(const UserFixture& user) {
  // Stated again on purpose, apart from user_record_format.h (see EncodeConfig).
  std::string record(1016, '\0');
  // A set countByte wins over the name's length, while the name's bytes are still written.
  std::uint8_t count = user.countByte.value_or(static_cast<std::uint8_t>(user.name.size()));
  PutCountedField(record, 0, 36, count, user.name);
  // Low byte first: 40000 is 0x9C40, so 0x40 goes to 448 and 0x9C to 449.
  record[448] = static_cast<char>(user.messages & 0xFF);
  record[449] = static_cast<char>(user.messages >> 8);
  // The order here is the order in the record: calls at 456, then every four bytes up to
  // downloadKb at 472.
  const std::int32_t counters[] = {user.calls, user.uploads, user.downloads, user.uploadKb,
                                   user.downloadKb};
  for (std::size_t i = 0; i < 5; ++i) {
    PutFixed32(record, 456 + 4 * i, static_cast<std::uint32_t>(counters[i]));
  }
  return record;
}

std::string EncodeUserFile(const std::vector<UserFixture>& users) {
  std::string file;
  for (const UserFixture& user : users) file += EncodeUserRecord(user);
  return file;
}

std::vector<UserFixture> GoldenUsers() {
  // The last 0 sets countByte, unlike the {} of the other users, which leaves it unset.
  UserFixture skipped{"Borrado", 900, 900, 900, 900, 900, 900, 0};
  // The literal after \x18 is split because a hex escape runs on through hex digits and would
  // swallow the "de" of "del".
  return {
      {"Sysop", 5000, 500, 500, 50000, 50000, 5000, {}},
      {ToCp437("José Peña"), 120, 4, 30, 2500, 9100, 85, {}},
      {ToCp437("Ana Belén Núñez Castellanos-Ruiz"), 120, 0, 12, 0, 1200000, 40000, {}},
      {"\x18"
       "del *.*|\x01\x1B[2J",
       7,
       2,
       2,
       2,
       2,
       2,
       {}},
      skipped,
      {"Negativo", -5, 3, -1, 100, 0, 0, {}},
      {std::string(35, 'Z'), 123456, 1, 0, 2147483647, 15, 1, {}},
      {"Cero", 0, 0, 0, 0, 0, 0, {}},
  };
}

std::vector<UserFixture> ParseUsersCsv(std::string_view csv) {
  std::vector<UserFixture> users;
  for (std::string_view raw : Lines(csv)) {
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> f = CsvFields(line);
    // A comma in an unquoted name makes an eighth field and ends up here.
    if (f.size() != 7) throw std::runtime_error("expected 7 fields: " + std::string(line));
    UserFixture user;
    user.name = ToCp437(f[0]);
    user.calls = static_cast<std::int32_t>(std::stoll(f[1]));
    user.uploads = static_cast<std::int32_t>(std::stoll(f[2]));
    user.downloads = static_cast<std::int32_t>(std::stoll(f[3]));
    user.uploadKb = static_cast<std::int32_t>(std::stoll(f[4]));
    user.downloadKb = static_cast<std::int32_t>(std::stoll(f[5]));
    user.messages = static_cast<std::uint16_t>(std::stoul(f[6]));
    users.push_back(user);
  }
  return users;
}

// Keys are case-sensitive, and keys not given keep their defaults. A repeated key overwrites the
// earlier value, except make-dir, which adds one more directory. Only the config's strings are
// converted to code page 437; paths stay as written.
BbsLayout ParseLayout(std::string_view text) {
  BbsLayout layout;
  for (std::string_view raw : Lines(text)) {
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    // Only the first '=' separates, so a value may contain more of them.
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) throw std::runtime_error("no '=': " + std::string(line));
    std::string key(Trim(line.substr(0, equals)));
    std::string value(Trim(line.substr(equals + 1)));
    if (key == "OutputDir")
      layout.config.outputDir = ToCp437(value);
    else if (key == "UserDir")
      layout.config.userDir = ToCp437(value);
    else if (key == "SystemDir")
      layout.config.systemDir = ToCp437(value);
    else if (key == "BbsName")
      layout.config.bbsName = ToCp437(value);
    else if (key == "Length")
      layout.config.length = std::stoul(value);
    else if (key == "make-dir")
      layout.directories.push_back(value);
    else if (key == "config-file")
      layout.configFile = value;
    else if (key == "users-file")
      layout.usersFile = value;
    else
      throw std::runtime_error("unknown key: " + key);
  }
  return layout;
}

void WriteBbs(const std::filesystem::path& directory, const BbsLayout& layout,
              const std::vector<UserFixture>& users) {
  std::filesystem::create_directories(directory);
  // These come before the files because opening a file for writing does not create its parent
  // directory.
  for (const std::string& made : layout.directories) {
    std::filesystem::create_directories(directory / made);
  }
  WriteFile(directory / layout.configFile, EncodeConfig(layout.config));
  WriteFile(directory / layout.usersFile, EncodeUserFile(users));
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one check covers open and
  // write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string_view::npos;
       start = end + 2) {
    lines.emplace_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

TempDir::TempDir() {
  std::random_device random;
  do {
    path_ = std::filesystem::temp_directory_path() /
            ("galdern-" + std::to_string(random()) + std::to_string(random()));
  } while (!std::filesystem::create_directory(path_));
  // Set separately because the process's umask limits the mode at creation.
  std::filesystem::permissions(path_, std::filesystem::perms::all);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken permissions away, which could stop the removal. The error_code forms
  // keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  WriteFile(path_ / name, bytes);
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(path_ / name); }

bool TempDir::Has(const std::string& name) const {
  return std::filesystem::exists(std::filesystem::symlink_status(path_ / name));
}

// The base class has made the directory by now, and the old one is recorded before the switch.
CurrentTempDir::CurrentTempDir() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(path());
}

// Runs before the base destructor, so the directory is no longer the current one when it is
// removed.
CurrentTempDir::~CurrentTempDir() { std::filesystem::current_path(previous_); }

}  // namespace galdern::kit
