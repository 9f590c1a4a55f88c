// galdern-view [--html] [--] FILE...: shows report files (.Asc or .Ans) as a caller sees them,
// one after another, on a UTF-8 terminal or, with --html (one file), as one self-contained HTML
// page on standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/version.h"
#include "viewer/preview.h"
#include "viewer/viewer_system.h"

namespace {

constexpr std::string_view kUsage =
    "usage: galdern-view [--] FILE...\n"
    "       galdern-view --html [--] FILE\n"
    "       galdern-view --help | --version\n"
    "Shows GALDERN display files (.Asc or .Ans, code page 437) as a caller sees them, one\n"
    "after another, in UTF-8 on standard output; with --html one file as one self-contained\n"
    "HTML page. See " GALDERN_VIEW_MANUAL ".\n";

// The file's bytes; a file that cannot be read raises with the system's own words.
std::string ReadFile(const std::string& path) {
  std::FILE* in = galdern::preview::OpenForReading(path);
  if (in == nullptr) throw std::runtime_error(path + ": " + std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    bytes.append(buffer, got);
  }
  bool failed = std::ferror(in) != 0;
  int error = errno;
  std::fclose(in);
  if (failed) throw std::runtime_error(path + ": " + std::strerror(error));
  return bytes;
}

int Usage(std::FILE* to, int status) {
  std::fwrite(kUsage.data(), 1, kUsage.size(), to);
  return status;
}

struct Request {
  bool html = false;
  std::vector<std::string> files;
};

// The options, then "--" or not, then the files (one for an HTML page); nothing when the words
// are no request. Without "--", a word after the first file that looks like an option is one
// given in the wrong place, not a file.
std::optional<Request> ParseArguments(const std::vector<std::string_view>& words) {
  Request request;
  std::size_t i = 0;
  bool ended = false;
  for (; i < words.size() && words[i].starts_with("-"); ++i) {
    if (words[i] == "--") {
      ended = true;
      ++i;
      break;
    }
    if (words[i] != "--html") return std::nullopt;
    request.html = true;
  }
  for (; i < words.size(); ++i) {
    if (!ended && words[i].starts_with("-")) return std::nullopt;
    request.files.emplace_back(words[i]);
  }
  if (request.files.empty() || (request.html && request.files.size() > 1)) return std::nullopt;
  return request;
}

// The name as the command line gave it, in UTF-8: as a path, on every platform.
std::filesystem::path PathOf(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

void Show(const std::string& path, bool html) {
  std::filesystem::path file = PathOf(path);
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) {
    throw std::runtime_error(path + ": " + std::strerror(EISDIR));
  }
  std::string bytes = ReadFile(path);
  std::u8string filename = file.filename().u8string();
  std::string name(filename.begin(), filename.end());
  auto variant = galdern::preview::VariantOf(name);
  std::string shown = html ? galdern::preview::ToHtml(bytes, variant, name)
                           : galdern::preview::ToTerminal(bytes, variant);
  galdern::preview::WriteUtf8(stdout, shown);
}

}  // namespace

int ViewerMain(const std::vector<std::string>& arguments) {
  std::vector<std::string_view> words(arguments.begin(), arguments.end());
  bool help = words.size() == 1 && (words[0] == "--help" || words[0] == "-h" || words[0] == "/?" ||
                                    words[0] == "/h" || words[0] == "-?");
  if (help) return Usage(stdout, 0);
  if (words.size() == 1 && words[0] == "--version") {
    std::fputs("galdern-view " GALDERN_VERSION "\n", stdout);
    return 0;
  }
  std::optional<Request> request = ParseArguments(words);
  if (!request) return Usage(stderr, 2);
  // Each file in turn; one that cannot be shown is named, and the others are shown all the same.
  int status = 0;
  for (const std::string& file : request->files) {
    try {
      Show(file, request->html);
    } catch (const std::exception& e) {
      // The name as the command line spelled it, shown as the console shows text.
      try {
        galdern::preview::WriteUtf8(stderr, std::string("galdern-view: ") + e.what() + "\n");
      } catch (const std::exception&) {
      }
      status = 1;
    }
  }
  return status;
}
