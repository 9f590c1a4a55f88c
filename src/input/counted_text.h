#pragma once

#include <string_view>

namespace galdern {

// Decodes a length-prefixed field (count byte, then room for the text): the first
// min(count, size - 1) bytes after the count byte. An empty field decodes to empty text.
inline std::string_view CountedText(std::string_view field) {
  if (field.empty()) return {};
  std::size_t count = static_cast<unsigned char>(field.front());
  return field.substr(1, count);
}

}  // namespace galdern
