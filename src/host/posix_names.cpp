/*
 * Tests a name's form before its bytes and returns the first fault found.
 */
#include "host/posix_names.h"

#include "base/dos_names.h"

namespace galdern {

std::optional<NameFault> CheckName(std::string_view name) {
  if (dos_names::HasDrive(name)) return kDriveName;
  if (dos_names::IsNetworkName(name)) return kNetworkName;
  // An empty name has no byte to refuse here.
  for (char c : name) {
    if (!dos_names::IsNameByte(c)) return kBadNameByte;
  }
  return std::nullopt;
}

}  // namespace galdern
