// What the viewer asks of the system, one file per platform: its words, the file it shows, and
// its UTF-8 text written to a pipe or a file as it is, to a Windows console as the characters
// themselves, whatever its code page (437 or 850 for a DOS sysop), where raw UTF-8 would show as
// mojibake.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The viewer itself, given the words after the program's name: on Windows the wide command line
// in UTF-8, so that a name of any language reaches the file as typed, whatever the machine's
// ANSI code page; elsewhere the bytes as given. The platform's entry point calls it.
int ViewerMain(const std::vector<std::string>& words);

namespace galdern::preview {

// Writes and flushes all of utf8; a write that fails (a full disk) raises std::runtime_error
// with the system's own words.
void WriteUtf8(std::FILE* to, std::string_view utf8);

// Raises when the stream took the bytes without putting them out (flushed now).
void CheckWritten(std::FILE* to);

// The file named as the command line named it, open for reading in binary; nullptr with errno
// set where it cannot be opened.
std::FILE* OpenForReading(const std::string& name);

}  // namespace galdern::preview
