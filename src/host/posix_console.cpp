#include "host/posix_console.h"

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

}  // namespace galdern
