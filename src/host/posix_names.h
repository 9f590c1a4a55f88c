// File names on a POSIX host. BBS settings are written for a system that ignores letter case
// and takes both "\" and "/" as separators, so names are matched against the disk that way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace galdern {

enum class NameVerdict {
  kUsable,
  kDriveLetter,  // "C:..." names a drive this host does not have
  kNetworkName,  // "\\server\share\..." names a network share, not a local path
  kBadName,      // a byte the name rules reject
};

NameVerdict CheckName(std::string_view name);

// The path to hand to the operating system: separators become "/", and each part that exists on
// disk is spelled as it is there, matched without regard to ASCII letter case (an exact match
// wins and needs no listing; among several inexact ones the first in byte order). A part that
// does not exist keeps the spelling given, so a new file is created as named. When a directory
// that had to be listed could not be read, error holds its errno and directory names it: the
// name is then unknown, which is not the same as absent.
struct NameLookup {
  std::string path;
  int error = 0;
  std::string directory;
};
NameLookup LookUpName(std::string_view name);

// Every part of the name that several entries of its directory match without regard to letter
// case, with the one LookUpName uses and the others in byte order. The parts after one that is
// not there, or in a directory that cannot be read, are not looked at.
std::vector<NameChoice> FindNamesakes(std::string_view name);

}  // namespace galdern
