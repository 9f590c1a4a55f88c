#pragma once

#include <cstdint>
#include <string_view>

#include "host/host.h"

namespace galdern {

inline constexpr std::int16_t kPresent = -1;
inline constexpr std::int16_t kAbsent = 0;

// Tells whether the file can be opened for reading now: kPresent or kAbsent. The name is
// probed up to its first 0 byte and its first 79 bytes. Leaves nothing open or changed.
std::int16_t FileExists(Host& host, std::string_view path);

// The probe behind FileExists, with the name the host tried and its words for what it found.
ReadProbe ProbeFile(Host& host, std::string_view path);

}  // namespace galdern
