// What the fuzzers share: a property that must hold, and the lines of a display file.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace galdern::fuzz {

// A property that does not hold ends the run, so that libFuzzer keeps the input that broke it.
inline void Check(bool holds) {
  if (!holds) std::abort();
}

// The lines of a file whose every line ends in CR LF, the last one included.
inline std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  Check(start == bytes.size());  // the file ends with a line end
  return lines;
}

}  // namespace galdern::fuzz
