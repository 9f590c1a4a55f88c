// Writes the viewer's UTF-8 text: to a pipe or a file as it is; to a Windows console as the
// characters themselves, whatever its code page (437 or 850 for a DOS sysop), where raw UTF-8
// would show as mojibake.
#pragma once

#include <cstdio>
#include <string_view>

namespace galdern::preview {

// Writes and flushes all of utf8; a write that fails (a full disk) raises std::runtime_error
// with the system's own words.
void WriteUtf8(std::FILE* to, std::string_view utf8);

// Raises when the stream took the bytes without putting them out (flushed now).
void CheckWritten(std::FILE* to);

}  // namespace galdern::preview
