#include "host/posix_names.h"

#include "base/dos_names.h"

namespace galdern {
namespace {

bool IsRejectedByte(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return true;
  constexpr std::string_view kRejected = "*?\"+,;<=>[]|:";
  return kRejected.find(c) != std::string_view::npos;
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

}  // namespace galdern
