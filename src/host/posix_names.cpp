#include "host/posix_names.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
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

// The entries of directory that match part ignoring case, in byte order. error is the errno of
// a directory that could not be read to its end; a directory that is not there has no entries.
std::vector<std::string> FindEntries(const std::string& directory, std::string_view part,
                                     int& error) {
  std::vector<std::string> found;
  error = 0;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
    return found;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, part)) found.emplace_back(candidate);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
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
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
    return NameVerdict::kNetworkName;
  }
  for (char c : name) {
    if (IsRejectedByte(c)) return NameVerdict::kBadName;
  }
  return NameVerdict::kUsable;
}

NameLookup LookUpName(std::string_view name) {
  NameLookup lookup;
  std::string& path = lookup.path;
  if (!name.empty() && IsSeparator(name.front())) path += '/';
  bool onDisk = true;  // every part so far exists, so the next one is worth looking up
  for (std::string_view part : SplitParts(name)) {
    std::string directory = path;
    if (!path.empty() && path.back() != '/') path += '/';
    std::string exact = path + std::string(part);
    if (part == "." || part == ".." || !onDisk || Exists(exact)) {
      path = exact;
      continue;
    }
    std::vector<std::string> found = FindEntries(directory, part, lookup.error);
    if (lookup.error != 0) {
      lookup.directory = directory.empty() ? "." : directory;
      return lookup;
    }
    onDisk = !found.empty();
    path += onDisk ? found.front() : std::string(part);
  }
  if (!name.empty() && IsSeparator(name.back()) && !path.empty() && path.back() != '/') {
    path += '/';
  }
  return lookup;
}

std::vector<NameChoice> FindNamesakes(std::string_view name) {
  std::vector<NameChoice> choices;
  std::string path = !name.empty() && IsSeparator(name.front()) ? "/" : "";
  std::vector<std::string_view> parts = SplitParts(name);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    std::string directory = path;
    if (!path.empty() && path.back() != '/') path += '/';
    if (part == "." || part == "..") {
      path += std::string(part);
      continue;
    }
    int error = 0;
    std::vector<std::string> found = FindEntries(directory, part, error);
    if (error != 0 || found.empty()) break;
    // As LookUpName chooses: the exact spelling when it is there, else the first in byte order.
    auto used = std::find(found.begin(), found.end(), part);
    if (used == found.end()) used = found.begin();
    if (found.size() > 1) {
      NameChoice choice{path + *used, {}, i + 1 < parts.size() || IsSeparator(name.back())};
      for (auto other = found.begin(); other != found.end(); ++other) {
        if (other != used) choice.passedOver.push_back(path + *other);
      }
      choices.push_back(std::move(choice));
    }
    path += *used;
  }
  return choices;
}

}  // namespace galdern
