// The machine the program runs on: its files and its console.
#pragma once

#include <memory>
#include <string_view>

#include "host/console.h"
#include "host/files.h"

namespace galdern {

struct System {
  // Made first: it readies the standard descriptors before any file takes one of their numbers.
  std::unique_ptr<Console> console;
  std::unique_ptr<Files> files;
};

System MakeSystem();
// The machine's files alone, for the tools and tests that keep the console of their own.
std::unique_ptr<Files> MakeSystemFiles();

// Writes ASCII bytes to standard output and to standard error, allocating nothing: the last
// resort for a failure report when memory ran out before the run could write its own.
void WriteLastResort(std::string_view toOutput, std::string_view toError) noexcept;

}  // namespace galdern
