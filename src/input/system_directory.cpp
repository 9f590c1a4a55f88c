#include "input/system_directory.h"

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

}  // namespace

SystemDirectory::SystemDirectory(std::string_view stored) {
  if (!IsDriveRoot(stored)) return;
  prefix_ = stored;
  if (!IsSeparator(prefix_.back())) prefix_ += '\\';
}

std::string_view SystemDirectory::HostName(std::string_view name) const {
  if (prefix_.empty() || name.size() <= prefix_.size()) return name;
  for (std::size_t i = 0; i < prefix_.size(); ++i) {
    if (!SameDosChar(name[i], prefix_[i])) return name;
  }
  std::string_view rest = name.substr(prefix_.size());
  // "E:\BBS\\X" is no name beneath "E:\BBS\"; its rest must not become the host's root.
  if (IsSeparator(rest.front())) return name;
  return rest;
}

}  // namespace galdern
