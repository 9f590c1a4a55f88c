// What the sysop reads is UTF-8 on every host: a POSIX console, its logs and journal expect it,
// and a Windows log or pipe gets the same bytes (a Windows console gets the same characters,
// written as such). The program's console bytes are code page 437: each becomes its character,
// and control bytes become the pictures the code page gives them, so that every line is
// printable text and no escape sequence from a BBS file reaches the terminal.
#pragma once

#include <string>
#include <string_view>

#include "host/console.h"

namespace galdern {

// The UTF-8 form of console bytes. CR LF stays the line end; the bell (0x07) is kept only for a
// terminal, which rings it; 0x00 is a space; every other byte below 0x20, or 0x7F, is its code
// page 437 picture (0x01 is U+263A, 0x1B U+2190, 0x7F U+2302). Which bytes reach the console
// at all (never 0xFF) is the channel's rule, not this conversion's.
std::string ConsoleUtf8(std::string_view bytes, bool terminal);

// The UTF-8 form of a text from the BBS's files: every byte as its code page 437 character,
// control bytes as their pictures (CR ♪, LF ◙, the bell •), so that none of them acts.
std::string ConsoleTextUtf8(std::string_view bytes);

// A text as the system spells it (a path, an account's name), for a UTF-8 terminal: valid UTF-8
// stays as it is; a control byte (below 0x20, or 0x7F) shows as its control picture (ESC as
// U+241B); a byte of no valid UTF-8 sequence, or of a C1 control (U+0080 to U+009F, which some
// terminals act on), as the escape "\xNN". None of it acts on a terminal.
std::string SystemTextUtf8(std::string_view bytes);

// A line for the standard error in UTF-8, without its end: each piece as its kind is shown.
std::string DiagnosticUtf8(const Diagnostic& line);

}  // namespace galdern
