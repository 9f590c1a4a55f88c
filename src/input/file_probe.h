#pragma once

#include <string_view>

#include "host/files.h"

namespace galdern {

// Whether the user file can be opened for reading now, with the name the host tried and its
// words for what it found. The name is probed up to its first 0 byte and its first 79 bytes.
// Leaves nothing open or changed.
Found ProbeUserFile(Files& files, std::string_view path);

}  // namespace galdern
