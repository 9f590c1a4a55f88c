/*
 * Compares, classifies and splits DOS names purely as bytes, without asking the file system. The
 * drive test underlies both the root test and the check for permitted bytes, and the list of
 * non-empty parts is the full split with its gaps filtered out. Parts are returned as views into
 * the caller's text, which must outlive them.
 */
#include "base/dos_names.h"

#include <algorithm>

namespace galdern::dos_names {

std::string AsciiLowered(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

bool SameDosName(std::string_view a, std::string_view b) {
  // Equal lengths also keep b[i] in range in the loop.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    bool same = AsciiLower(a[i]) == AsciiLower(b[i]) || (IsSeparator(a[i]) && IsSeparator(b[i]));
    if (!same) return false;
  }
  return true;
}

bool HasDrive(std::string_view name) {
  return name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':';
}

bool IsDriveRoot(std::string_view name) {
  return HasDrive(name) && name.size() >= 3 && IsSeparator(name[2]);
}

bool IsNetworkName(std::string_view name) {
  return name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1]);
}

std::vector<std::string_view> NonEmptyParts(std::string_view name) {
  std::vector<std::string_view> parts;
  for (std::string_view part : PartsBetweenSeparators(name)) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::vector<std::string_view> PartsBetweenSeparators(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Goes one step past the end so that the last part is closed too; an empty name therefore yields
  // one empty part.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string_view DirectoryPart(std::string_view name) {
  for (std::size_t end = name.size(); end > 0; --end) {
    if (IsSeparator(name[end - 1])) return name.substr(0, end);
  }
  return {};
}

bool IsNameByte(char c) {
  // Compared as unsigned, because where char is signed the code page letters from 0x80 up would be
  // negative and refused.
  if (static_cast<unsigned char>(c) < 0x20) return false;
  constexpr std::string_view kRefused = "*?\"+,;<=>[]|:";
  return kRefused.find(c) == std::string_view::npos;
}

bool HoldsOnlyNameBytes(std::string_view name) {
  // Just the leading drive is skipped, so a second colon, as in "C:A:B", is refused. An empty rest
  // passes.
  if (HasDrive(name)) name.remove_prefix(2);
  return std::all_of(name.begin(), name.end(), IsNameByte);
}

}  // namespace galdern::dos_names
