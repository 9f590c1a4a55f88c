// galdern-view [--html] [--] FILE: shows a report file (.Asc or .Ans) as a caller sees it, on a
// UTF-8 terminal or, with --html, as one self-contained HTML page on standard output.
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
    "usage: galdern-view [--html] [--] FILE\n"
    "       galdern-view --help | --version\n"
    "Shows a GALDERN display file (.Asc or .Ans, code page 437) as a caller sees it, in UTF-8\n"
    "on standard output; with --html as one self-contained HTML page. See " GALDERN_VIEW_MANUAL
    ".\n";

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
  std::string file;
};

// The options, then "--" or not, then exactly one file; nothing when the words are no request.
std::optional<Request> ParseArguments(const std::vector<std::string_view>& words) {
  Request request;
  std::size_t i = 0;
  for (; i < words.size() && words[i].starts_with("-"); ++i) {
    if (words[i] == "--") {
      ++i;
      break;
    }
    if (words[i] != "--html") return std::nullopt;
    request.html = true;
  }
  if (i + 1 != words.size()) return std::nullopt;
  request.file = words[i];
  return request;
}

// The name as the command line gave it, in UTF-8: as a path, on every platform.
std::filesystem::path PathOf(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

int Show(const Request& request) {
  std::filesystem::path file = PathOf(request.file);
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) {
    throw std::runtime_error(request.file + ": " + std::strerror(EISDIR));
  }
  std::string bytes = ReadFile(request.file);
  std::u8string filename = file.filename().u8string();
  std::string name(filename.begin(), filename.end());
  auto variant = galdern::preview::VariantOf(name);
  std::string shown = request.html ? galdern::preview::ToHtml(bytes, variant, name)
                                   : galdern::preview::ToTerminal(bytes, variant);
  galdern::preview::WriteUtf8(stdout, shown);
  return 0;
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
  try {
    return Show(*request);
  } catch (const std::exception& e) {
    // The name as the command line spelled it, shown as the console shows text.
    try {
      galdern::preview::WriteUtf8(stderr, std::string("galdern-view: ") + e.what() + "\n");
    } catch (const std::exception&) {
    }
    return 1;
  }
}
