// galdern-view [--html] FILE: shows a report file (.Asc or .Ans) as a caller sees it, on a
// UTF-8 terminal or, with --html, as one self-contained HTML page on standard output.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "preview.h"

namespace {

constexpr std::string_view kUsage =
    "usage: galdern-view [--html] FILE\n"
    "       galdern-view --version\n"
    "Shows a GALDERN display file (.Asc or .Ans, code page 437) as a caller sees it, in UTF-8\n"
    "on standard output; with --html as one self-contained HTML page. See man galdern-view.\n";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int Usage(std::FILE* to, int status) {
  std::fwrite(kUsage.data(), 1, kUsage.size(), to);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") return Usage(stdout, 0);
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::fputs("galdern-view " GALDERN_VERSION "\n", stdout);
    return 0;
  }
  bool html = argc == 3 && std::string_view(argv[1]) == "--html";
  bool plain = argc == 2 && !std::string_view(argv[1]).starts_with("--");
  if (!html && !plain) return Usage(stderr, 2);
  std::filesystem::path file = argv[argc - 1];
  try {
    if (std::filesystem::is_directory(file)) {
      std::fprintf(stderr, "galdern-view: %s is a directory\n", file.string().c_str());
      return 1;
    }
    std::string bytes = ReadFile(file);
    auto variant = galdern::preview::VariantOf(file.filename().string());
    std::string shown = html ? galdern::preview::ToHtml(bytes, variant, file.filename().string())
                             : galdern::preview::ToTerminal(bytes, variant);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "galdern-view: %s\n", e.what());
    return 1;
  }
  return 0;
}
