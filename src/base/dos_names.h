// The rules of the DOS names that a BBS's settings hold, the same on every host: "\" and "/"
// both separate the parts of a name, a letter and ":" name a drive, and only the ASCII letters
// compare without regard to case (DOS folds no code page letter).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace galdern::dos_names {

constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

// The name with A to Z made small; every other byte, the code page letters too, as it is.
std::string AsciiLowered(std::string_view name);

// Two names that DOS takes for one: byte for byte, but for ASCII letters in either case and the
// two separators.
bool SameDosName(std::string_view a, std::string_view b);

// A byte that a DOS name may hold: none below 0x20, and none of * ? " + , ; < = > [ ] | or a
// colon (a drive's colon comes before the name).
bool IsNameByte(char c);
// Whether every byte of a name, after its drive ("C:"), is one a DOS name may hold; the
// separators are.
bool HoldsOnlyNameBytes(std::string_view name);

// "C:" and what follows: a name on a drive.
bool HasDrive(std::string_view name);
// "C:\" and what follows: a name from a drive's root.
bool IsDriveRoot(std::string_view name);
// "\\server\share\...": a network name.
bool IsNetworkName(std::string_view name);

// The parts between the separators, the empty ones left out: "\A\\B\" gives A and B.
std::vector<std::string_view> NonEmptyParts(std::string_view name);
// Every part between two separators, the empty ones kept: "A\\B\" gives A, "", B and "".
std::vector<std::string_view> PartsBetweenSeparators(std::string_view name);

// All of the name up to its last separator, that one included; empty when it has none.
std::string_view DirectoryPart(std::string_view name);

}  // namespace galdern::dos_names
