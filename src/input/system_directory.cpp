#include "input/system_directory.h"

#include <optional>
#include <vector>

namespace galdern {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One DOS name character against another: letters without case, the two separators as one.
bool SameDosChar(char a, char b) {
  if (IsSeparator(a) && IsSeparator(b)) return true;
  if (IsAsciiLetter(a) && IsAsciiLetter(b)) return (a | 0x20) == (b | 0x20);
  return a == b;
}

bool IsDriveRoot(std::string_view name) {
  return name.size() >= 3 && IsAsciiLetter(name[0]) && name[1] == ':' && IsSeparator(name[2]);
}

std::vector<std::string_view> SplitAtSeparators(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A drive-rooted name with its "." and ".." parts resolved as DOS resolves them, a ".." at the
// root staying there: "E:\BBS\..\..\OUT\" is "E:\OUT\". Nothing when it has no such part.
std::optional<std::string> WithoutDots(std::string_view name) {
  if (!IsDriveRoot(name)) return std::nullopt;
  std::vector<std::string_view> parts = SplitAtSeparators(name.substr(3));
  bool dotted = false;
  std::vector<std::string_view> kept;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    if (parts[i] == "." || parts[i] == "..") {
      dotted = true;
      if (parts[i] == ".." && !kept.empty()) kept.pop_back();
      if (last) kept.emplace_back();  // "E:\BBS\." names a directory: it ends in a separator
    } else {
      kept.push_back(parts[i]);
    }
  }
  if (!dotted) return std::nullopt;
  std::string resolved(name.substr(0, 3));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) resolved += '\\';
    resolved += kept[i];
  }
  return resolved;
}

}  // namespace

SystemDirectory::SystemDirectory(std::string_view stored) {
  if (!IsDriveRoot(stored)) return;
  prefix_ = stored;
  if (!IsSeparator(prefix_.back())) prefix_ += '\\';
}

std::string SystemDirectory::LocalName(std::string_view name) const {
  if (prefix_.empty()) return std::string(name);
  std::optional<std::string> resolved = WithoutDots(name);
  std::string_view dos = resolved ? std::string_view(*resolved) : name;
  if (dos.size() <= prefix_.size()) return std::string(name);
  for (std::size_t i = 0; i < prefix_.size(); ++i) {
    if (!SameDosChar(dos[i], prefix_[i])) return std::string(name);
  }
  std::string_view rest = dos.substr(prefix_.size());
  // "E:\BBS\\X" is no name beneath "E:\BBS\"; its rest must not become the host's root.
  if (IsSeparator(rest.front())) return std::string(name);
  return std::string(rest);
}

}  // namespace galdern
