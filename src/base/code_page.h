// Code page 437, the character set of a DOS screen and of every BBS file: a fixed table of 256
// characters, the same on every host and CPU.
#pragma once

#include <string>
#include <string_view>

namespace galdern::code_page {

// The character a DOS screen shows for a byte: 0x20 to 0x7E as in ASCII, 0x80 to 0xFF as the
// code page defines them, and for the control bytes the pictures of the screen's font (0x00 is
// blank, 0x01 ☺ … 0x1F ▼, 0x7F ⌂).
char32_t CharacterOf(unsigned char byte);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& utf8, char32_t character);

// Each byte as the character a DOS screen shows, in UTF-8.
std::string FromCp437(std::string_view cp437);

// The code page bytes of a UTF-8 text. ASCII, its control characters included, stays as it is;
// every other character must be one of the code page's upper half. Raises
// std::invalid_argument, naming the character, for one the code page lacks or for bytes that are
// no UTF-8, rather than return a shorter text.
std::string ToCp437(std::string_view utf8);

}  // namespace galdern::code_page
