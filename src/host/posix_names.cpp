/*
 * Gives a name the verdict of the first rule it breaks; drives go first because the byte loop
 * rejects a colon.
 */
#include "host/posix_names.h"

#include "base/dos_names.h"

namespace galdern {

NameVerdict CheckName(std::string_view name) {
  if (dos_names::HasDrive(name)) return NameVerdict::kDriveLetter;
  if (dos_names::IsNetworkName(name)) return NameVerdict::kNetworkName;
  for (char c : name) {
    if (!dos_names::IsNameByte(c)) return NameVerdict::kBadName;
  }
  return NameVerdict::kUsable;
}

}  // namespace galdern
