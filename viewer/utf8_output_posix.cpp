#include "utf8_output.h"

namespace galdern::preview {

// A POSIX terminal speaks UTF-8 itself.
void WriteUtf8(std::FILE* to, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), to);
}

}  // namespace galdern::preview
