#include "host/console_utf8.h"

#include "base/code_page.h"

namespace galdern {

std::string ConsoleUtf8(std::string_view bytes, bool terminal) {
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char code = static_cast<unsigned char>(bytes[i]);
    if (code == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      utf8 += "\r\n";
      ++i;
    } else if (code == 0x07) {
      if (terminal) utf8 += '\a';
    } else {
      code_page::AppendUtf8(utf8, code_page::CharacterOf(code));
    }
  }
  return utf8;
}

std::string ConsoleTextUtf8(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 2);
  for (char byte : bytes) {
    unsigned char code = static_cast<unsigned char>(byte);
    code_page::AppendUtf8(utf8, code_page::CharacterOf(code));
  }
  return utf8;
}

namespace {

// The length of the valid UTF-8 sequence at the start of bytes, and its code point; 0 when none
// starts there (a stray byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
std::size_t Utf8SequenceAt(std::string_view bytes, char32_t& code) {
  unsigned char lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || length > bytes.size()) return 0;
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(bytes[i]);
    if ((next >> 6) != 0x2) return 0;
    code = code << 6 | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

namespace {

// A C1 control; a bidirectional control, with which a log viewer would reorder the line; the line
// and paragraph separators, at which some viewers break it; an invisible space or byte-order
// mark, which would make two names look alike.
bool ActsOnTerminal(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F || code == 0x061C ||
         code == 0x2028 || code == 0x2029 || code == 0x200B || code == 0xFEFF;
}

}  // namespace

std::string SystemTextUtf8(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t code = 0;
    std::size_t length = Utf8SequenceAt(bytes, code);
    if (length == 1 && (code < 0x20 || code == 0x7F)) {
      code_page::AppendUtf8(utf8, code == 0x7F ? U'\u2421' : U'\u2400' + code);
    } else if (length > 0 && !ActsOnTerminal(code)) {
      utf8.append(bytes.substr(0, length));
    } else {
      // One byte at a time: what follows a stray byte may be valid again.
      length = length > 0 ? length : 1;
      for (std::size_t i = 0; i < length; ++i) {
        constexpr char kHex[] = "0123456789ABCDEF";
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        utf8 += "\\x";
        utf8 += kHex[byte >> 4];
        utf8 += kHex[byte & 0xF];
      }
    }
    bytes.remove_prefix(length);
  }
  return utf8;
}

std::string DiagnosticUtf8(const Diagnostic& line) {
  std::string utf8;
  for (const DiagnosticPiece& piece : line) {
    utf8 += piece.systemText ? SystemTextUtf8(piece.text) : ConsoleTextUtf8(piece.text);
  }
  return utf8;
}

}  // namespace galdern
