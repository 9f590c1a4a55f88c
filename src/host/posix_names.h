// The BBS names that a POSIX host cannot open at all. The names it can are matched against the
// disk by the walk that opens them (posix_walk.h).
#pragma once

#include <optional>
#include <string_view>

#include "base/failure.h"

namespace galdern {

// Why a name cannot be handed to the system: its failure and the words that say why.
struct NameFault {
  FailureCode code;
  std::string_view words;
  bool operator==(const NameFault&) const = default;
};

inline constexpr NameFault kDriveName{FailureCode::kDeviceUnavailable,
                                      "a DOS drive that this system does not have"};
inline constexpr NameFault kNetworkName{FailureCode::kDeviceUnavailable,
                                        "a network name, not a path of this system"};
inline constexpr NameFault kBadNameByte{FailureCode::kBadFileName,
                                        "a byte that DOS file names may not hold"};

// Nothing for a name the system can be handed.
std::optional<NameFault> CheckName(std::string_view name);

}  // namespace galdern
