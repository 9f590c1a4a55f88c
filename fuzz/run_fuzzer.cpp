// The whole run on any Config.Ra and users.bbs, in a fresh directory: it ends with status 0, 1
// or 2, never changes its inputs, and every report file it leaves is complete. The settings are
// kept inside the directory: their first byte is made a letter and their dots underscores, so
// that no name can climb out of it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "run/run.h"
#include "testing/fixture.h"
#include "testing/test_host.h"

namespace {

using galdern::fuzz::Check;

using namespace galdern;
namespace fs = std::filesystem;

// The fuzzer needs no disk syncs.
class QuietFiles final : public kit::MachineFiles {
 public:
  void SyncToDisk(SourceLocation) override {}
};

void KeepInside(std::string& config, std::size_t offset) {
  if (config.size() <= offset + 1 || config[offset] == '\0') return;
  std::size_t count = std::min<std::size_t>(static_cast<unsigned char>(config[offset]), 60);
  config[offset + 1] = static_cast<char>('A' + static_cast<unsigned char>(config[offset + 1]) % 26);
  for (std::size_t i = offset + 1; i <= offset + count && i < config.size(); ++i) {
    if (config[i] == '.') config[i] = '_';
  }
}

void CheckPages(const std::string& bytes, std::size_t pages, std::string_view pageStart) {
  Check(bytes.ends_with("\r\n"));
  std::vector<std::string> lines = kit::SplitLines(bytes);
  Check(lines.size() == 18 * pages);
  for (std::size_t page = 0; page < pages; ++page) {
    Check(lines[18 * page].starts_with(pageStart));
    Check(lines[18 * page + 16] == std::string(73, ' ') + "@vyn");
    Check(lines[18 * page + 17] == " pulse <Enter>... \x01");
    for (std::size_t line = 18 * page; line < 18 * page + 18; ++line) {
      Check(lines[line].find_first_of("\r\n") == std::string::npos);
    }
  }
}

// Whatever Config.Ra holds, the BBS name among it, every report has its pages whole.
void CheckReport(const fs::path& path) {
  std::string name = path.filename().string();
  std::string bytes = kit::ReadFile(path);
  bool ansi = name.ends_with(".Ans");
  std::string pageStart = ansi ? "\x1B[2J\x1B[H" : "\x0C";
  if (name.ends_with("Ranking.Asc") || name.ends_with("Ranking.Ans")) {
    CheckPages(bytes, 6, pageStart + " \xDA");
  } else {
    CheckPages(bytes, 1, pageStart + "\xDA");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t configSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2) % 1400;
  std::string config(reinterpret_cast<const char*>(data) + 2, configSize);
  std::string users(reinterpret_cast<const char*>(data) + 2 + configSize, size - 2 - configSize);
  KeepInside(config, 812);
  KeepInside(config, 995);

  std::string pattern = (fs::temp_directory_path() / "galdern-fuzz-XXXXXX").string();
  fs::path dir = mkdtemp(pattern.data());
  fs::path previous = fs::current_path();
  fs::current_path(dir);
  kit::WriteFile("Config.Ra", config);
  kit::WriteFile("users.bbs", users);

  QuietFiles files;
  kit::TestConsole console;
  int status = Run(files, console);
  Check(status == kExitComplete || status == kExitUserFileMissing || status == kExitFailure);
  Check(kit::ReadFile("Config.Ra") == config);
  Check(kit::ReadFile("users.bbs") == users);

  std::size_t reports = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    for (const char* report : {"Ranking.Asc", "Ranking.Ans", "Inicial.Asc", "Inicial.Ans"}) {
      if (name.ends_with(report) && entry.is_regular_file()) {
        CheckReport(entry.path());
        ++reports;
      }
    }
  }
  if (status == kExitComplete) Check(reports == 4);
  if (status == kExitUserFileMissing) Check(reports == 0);

  fs::current_path(previous);
  fs::remove_all(dir);
  return 0;
}
