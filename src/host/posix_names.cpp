#include "host/posix_names.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/dos_names.h"

namespace galdern {
namespace {

using dos_names::IsSeparator;
using dos_names::NonEmptyParts;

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
    if (dos_names::SameDosName(candidate, part)) found.emplace_back(candidate);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

NameVerdict CheckName(std::string_view name) {
  if (dos_names::HasDrive(name)) return NameVerdict::kDriveLetter;
  if (dos_names::IsNetworkName(name)) return NameVerdict::kNetworkName;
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
  for (std::string_view part : NonEmptyParts(name)) {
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
  std::vector<std::string_view> parts = NonEmptyParts(name);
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
