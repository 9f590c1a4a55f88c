// The BBS names that a POSIX host cannot open at all. The names it can are matched against the
// disk by the walk that opens them (posix_open.h).
#pragma once

#include <string_view>

namespace galdern {

enum class NameVerdict {
  kUsable,
  kDriveLetter,  // "C:..." names a drive this host does not have
  kNetworkName,  // "\\server\share\..." names a network share, not a local path
  kBadName,      // a byte the name rules reject
};

NameVerdict CheckName(std::string_view name);

}  // namespace galdern
