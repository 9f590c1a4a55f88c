// galdern-seeds DIRECTORY: writes the seed corpora of the fuzzers, one subdirectory each,
// from the same readable fixtures the tests use.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/fixture.h"

namespace fs = std::filesystem;
using namespace galdern::kit;

namespace {

void Seed(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  WriteFile(dir / name, bytes);
}

// Shifting puts the low byte first whatever the host's byte order: 123 gives 7B 00 00 00.
std::string LittleEndian32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// The config's length leads in two bytes, low byte first, and marks where the users begin: 1289
// gives 09 05. A config must stay under 65536 bytes, since higher bits are dropped.
std::string RunInput(const std::string& config, const std::string& users) {
  std::string input(2, '\0');
  input[0] = static_cast<char>(config.size() & 0xFF);
  input[1] = static_cast<char>(config.size() >> 8);
  return input + config + users;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: galdern-seeds DIRECTORY\n");
    return 2;
  }
  fs::path root = argv[1];
  const std::string golden = EncodeUserFile(GoldenUsers());
  const std::string config = EncodeConfig({"TXT\\", "C:\\RA\\", "Mi BBS"});

  // The lengths cut around the fields: 812 stops just before the report folder's count byte, 1258
  // just before the BBS name's, and 1260 keeps that count and one character.
  for (std::size_t length : {0u, 812u, 900u, 1258u, 1260u, 1289u, 6331u}) {
    ConfigFixture sized{.outputDir = "C:\\RA\\TXT\\",
                        .userDir = "C:\\RA\\",
                        .bbsName = ToCp437("La Cueva del Dragón"),
                        .length = length};
    Seed(root / "config", "config-" + std::to_string(length), EncodeConfig(sized));
  }
  // The counts 255 and 200 claim more than the 60 and 30 characters given.
  std::string longCounts(1289, '\0');
  PutCountedField(longCounts, 812, 61, 255, std::string(60, 'O'));
  PutCountedField(longCounts, 1258, 31, 200, std::string(30, 'B'));
  Seed(root / "config", "long-counts", longCounts);

  Seed(root / "scan", "golden", golden);
  Seed(root / "scan", "two-records", golden.substr(0, 2032));
  // One byte short of three 1016-byte records.
  Seed(root / "scan", "partial", golden.substr(0, 3047));
  Seed(
      root / "scan", "ties",
      EncodeUserFile({{"Sysop"}, {"a", 7, 7}, {"b", 5, 5}, {"c", 5, 5}, {"d", 5, 5}, {"e", 6, 6}}));

  // The lowest value is a subtraction because 2147483648 does not fit an int. Its 11 characters
  // exceed either run of marks, while 99999 fills five exactly.
  const std::vector<std::pair<std::int32_t, std::string>> templates = {
      {123, "\xB3#####\xB3"},
      {-2147483647 - 1, "\xB3\x1B[1m######\x1B[0m\xB3#####"},
      {1000000000, " \xB3 \x1B[1m\x1B[5m\\                                 \\\x1B[0m "},
      {99999, "\xB3 \x1B[1m\\                \\\x1B[0m##### \xB3"},
  };
  int n = 0;
  for (const auto& [value, fieldTemplate] : templates) {
    std::string input = LittleEndian32(static_cast<std::uint32_t>(value));
    // The length takes one byte, so a template must stay within 255 bytes; the text after it
    // carries no length.
    input += static_cast<char>(fieldTemplate.size());
    input += fieldTemplate + ToCp437("José Peña") + "\x18\x01";
    Seed(root / "template", "template-" + std::to_string(n++), input);
  }

  Seed(root / "run", "golden", RunInput(EncodeConfig({"Out", "", "Mi BBS"}), golden));
  Seed(root / "run", "current-dir", RunInput(EncodeConfig({"", "", ""}), golden));
  Seed(root / "run", "no-config", RunInput("", golden));
  Seed(root / "run", "missing-users", RunInput(config, golden));
  return 0;
}
