// The BBS's system directory: the DOS name of the directory that holds Config.Ra, the one
// GALDERN runs in. A BBS run under a DOS emulator stores drive paths such as "E:\BBS\MSG\"
// that only the emulator can resolve; a name beneath the system directory is the same file
// relative to the current directory, on every host.
#pragma once

#include <string>
#include <string_view>

namespace galdern {

class SystemDirectory {
 public:
  // Only a drive and a root ("E:\BBS\", "c:/ra/", "C:\") maps; a missing final separator
  // counts as given. An empty or relative directory maps nothing.
  explicit SystemDirectory(std::string_view stored);

  // The name to hand to the host: the rest after the system directory when name lies beneath
  // it (ASCII letters without case, "\" and "/" alike, "." and ".." resolved as DOS does
  // first), otherwise name itself.
  std::string LocalName(std::string_view name) const;

  // Why a drive name that LocalName leaves as it is reaches no drive, on a host where only names
  // beneath the system directory are mapped: "D:\TXT\ is not beneath the system directory
  // C:\RA\, the only drive that is mapped".
  std::string WhyUnmapped(std::string_view name) const;

 private:
  std::string prefix_;  // ends in a separator; empty when nothing maps
};

}  // namespace galdern
