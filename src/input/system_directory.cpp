#include "input/system_directory.h"

#include <optional>
#include <vector>

#include "base/dos_names.h"

namespace galdern {
namespace {

using dos_names::IsDriveRoot;
using dos_names::IsSeparator;

// A drive-rooted name with its "." and ".." parts resolved as DOS resolves them, a ".." at the
// root staying there: "E:\BBS\..\..\OUT\" is "E:\OUT\". Nothing when it has no such part.
std::optional<std::string> WithoutDots(std::string_view name) {
  if (!IsDriveRoot(name)) return std::nullopt;
  // Empty parts kept: a name that ends in a separator, or holds two, keeps them.
  std::vector<std::string_view> parts = dos_names::PartsBetweenSeparators(name.substr(3));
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
  if (!dos_names::SameDosName(dos.substr(0, prefix_.size()), prefix_)) return std::string(name);
  std::string_view rest = dos.substr(prefix_.size());
  // "E:\BBS\\X" is no name beneath "E:\BBS\"; its rest must not become the host's root.
  if (IsSeparator(rest.front())) return std::string(name);
  return std::string(rest);
}

std::string SystemDirectory::WhyUnmapped(std::string_view name) const {
  std::string_view folder = dos_names::DirectoryPart(name);
  std::string named(folder.empty() ? name : folder);
  if (prefix_.empty()) {
    return named +
           " is not beneath a system directory: Config.Ra names none, so no drive is mapped";
  }
  return named + " is not beneath the system directory " + prefix_ +
         ", the only drive that is mapped";
}

}  // namespace galdern
