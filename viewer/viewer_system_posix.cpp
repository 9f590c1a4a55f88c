/*
 * Passes the command line to ViewerMain unconverted and turns failed stdio writes into exceptions.
 */
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "viewer/viewer_system.h"

namespace galdern::preview {

void CheckWritten(std::FILE* to) {
  // The stream's error flag still reports an earlier failed fwrite when this flush succeeds.
  if (std::fflush(to) != 0 || std::ferror(to)) {
    throw std::runtime_error(std::string("standard output: ") + std::strerror(errno));
  }
}

// A POSIX terminal speaks UTF-8 itself.
void WriteUtf8(std::FILE* to, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), to);
  CheckWritten(to);
}

std::FILE* OpenForReading(const std::string& name) { return std::fopen(name.c_str(), "rb"); }

}  // namespace galdern::preview

// With argc 1 both pointers meet, giving an empty list.
int main(int argc, char** argv) { return ViewerMain({argv + 1, argv + argc}); }
