// The command line: ignored by a run, but for a request for the usage text or the version,
// which is answered without opening, creating or changing any file, and for a dry run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace galdern {

struct CommandLine {
  // The text to print instead of running, for a command line of exactly "--help" (or "-h", or
  // "/?") or "--version". Its lines end in CR LF, as every console line does.
  std::optional<std::string> answer;
  // "--dry-run" among the words, or a word that a sysop may have meant for it: the whole night,
  // with every report written nowhere.
  bool dryRun = false;
  // The words other than "--dry-run" itself taken for it, each as given, for the line that says
  // so.
  std::vector<std::string> takenForDryRun;
  // The words that change nothing, each as given, for the line that names them.
  std::vector<std::string> ignored;
};

// What the arguments (after the program's name) ask for.
CommandLine ReadCommandLine(std::span<const char* const> arguments);

}  // namespace galdern
