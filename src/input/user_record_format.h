// A record of RemoteAccess 2.x's users.bbs as this program reads it (docs/formats.md): all
// integers little-endian, read byte by byte.
#pragma once

#include <cstddef>

namespace galdern::user_record_format {

inline constexpr std::size_t kRecordSize = 1016;

// The name: a counted string, the count byte and room for 35 characters.
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameFieldSize = 36;

// Messages posted: an unsigned 16-bit word.
inline constexpr std::size_t kMsgsPostedOffset = 448;

// Calls, Uploads, Downloads, UploadKb, DownloadKb: five signed 32-bit counters in a row.
inline constexpr std::size_t kCountersOffset = 456;
inline constexpr std::size_t kCounterCount = 5;

}  // namespace galdern::user_record_format
