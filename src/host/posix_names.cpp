#include "host/posix_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

namespace galdern {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool HasDrive(std::string_view name) {
  return name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':';
}

bool IsRejectedByte(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return true;
  constexpr std::string_view kRejected = "*?\"+,;<=>[]|:";
  return kRejected.find(c) != std::string_view::npos;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The entry of directory that matches part ignoring case, if any.
std::optional<std::string> FindEntry(const std::string& directory, std::string_view part) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, part) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  closedir(dir);
  return best;
}

std::vector<std::string_view> SplitParts(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

NameVerdict CheckName(std::string_view name) {
  if (HasDrive(name)) return NameVerdict::kDriveLetter;
  for (char c : name) {
    if (IsRejectedByte(c)) return NameVerdict::kBadName;
  }
  return NameVerdict::kUsable;
}

std::string ResolveName(std::string_view name) {
  std::string path = (!name.empty() && IsSeparator(name.front())) ? "/" : "";
  bool onDisk = true;  // every part so far exists, so the next one is worth looking up
  for (std::string_view part : SplitParts(name)) {
    std::string directory = path;
    if (!path.empty() && path.back() != '/') path += '/';
    std::string exact = path + std::string(part);
    if (part == "." || part == ".." || !onDisk || Exists(exact)) {
      path = exact;
      continue;
    }
    std::optional<std::string> found = FindEntry(directory, part);
    onDisk = found.has_value();
    path += found ? *found : std::string(part);
  }
  if (!name.empty() && IsSeparator(name.back()) && !path.empty() && path.back() != '/') {
    path += '/';
  }
  return path;
}

}  // namespace galdern
