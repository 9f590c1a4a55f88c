// Config.Ra of RemoteAccess 2.x as this program reads it (docs/formats.md): counted strings at
// fixed offsets, each a count byte and then the room for its text. Nothing else of the file is
// read, and nothing of it is ever written.
#pragma once

#include <cstddef>

namespace galdern::config_format {

inline constexpr std::size_t kDirectoryRoom = 60;  // OutputDir, UserDir, SystemDir
inline constexpr std::size_t kBbsNameRoom = 30;

inline constexpr std::size_t kOutputDirOffset = 812;
inline constexpr std::size_t kUserDirOffset = 995;
inline constexpr std::size_t kSystemDirOffset = 1056;
inline constexpr std::size_t kBbsNameOffset = 1258;

}  // namespace galdern::config_format
