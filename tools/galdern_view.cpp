// galdern-view [--html] FILE: shows a report file (.Asc or .Ans) as a caller sees it, on a
// UTF-8 terminal or, with --html, as one self-contained HTML page on standard output.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "fixture.h"
#include "preview.h"

int main(int argc, char** argv) {
  bool html = argc == 3 && std::string(argv[1]) == "--html";
  if (argc != 2 && !html) {
    std::fprintf(stderr, "usage: galdern-view [--html] FILE\n");
    return 2;
  }
  try {
    std::filesystem::path file = argv[argc - 1];
    std::string bytes = galdern::fixture::ReadFile(file);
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
