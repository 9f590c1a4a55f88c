// The command line: ignored by a run, but for a request for the usage text or the version,
// which is answered without opening, creating or changing any file.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace galdern {

// The text to print instead of running, when the arguments (after the program's name) are
// exactly "--help" or "--version"; nothing for any other command line. Its lines end in CR LF,
// as every console line does.
std::optional<std::string> CommandLineAnswer(std::span<const char* const> arguments);

}  // namespace galdern
