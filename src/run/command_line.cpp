#include "run/command_line.h"

#include <string_view>

#include "base/version.h"

namespace galdern {
namespace {

constexpr std::string_view kUsage =
    "Usage: galdern\r\n"
    "\r\n"
    "Writes the nightly top-ten display files of a RemoteAccess 2.x BBS. Run it with no\r\n"
    "arguments in the BBS's system directory, the one that holds Config.Ra; nothing is\r\n"
    "asked, and any other command line is ignored (standard error names it).\r\n"
    "\r\n"
    "Reads:  Config.Ra (the report directory, the user-file directory, the system directory\r\n"
    "        and the BBS name) and users.bbs in the user-file directory.\r\n"
    "Writes: Ranking.Asc, Ranking.Ans, Inicial.Asc and Inicial.Ans in the report directory.\r\n"
    "\r\n"
    "Exit status: 0 all four files written; 1 users.bbs is missing or unreadable; 2 a\r\n"
    "failure report.\r\n"
    "\r\n"
    "  --dry-run  the whole night, writing nowhere: the console lines and the status it\r\n"
    "             would have, and on standard error where each report would go; no file\r\n"
    "             is created, changed or locked for writing\r\n"
    "  -h, --help show this text and exit (/? too)\r\n"
    "  --version  show the version and exit\r\n"
    "\r\n"
    "See " GALDERN_MANUAL ".\r\n";

}  // namespace

CommandLine ReadCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  if (arguments.size() == 1) {
    std::string_view argument = arguments[0];
    // -h and /? too: a sysop trying the usual short option, or Windows's, must not get four
    // reports where they stand.
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      line.answer = std::string(kUsage);
    } else if (argument == "--version") {
      line.answer = "galdern " GALDERN_VERSION "\r\n";
    }
    if (line.answer) return line;
  }
  for (std::string_view argument : arguments) {
    // A dry run wherever it is asked for: a sysop who typed it believes nothing is written.
    if (argument == "--dry-run") {
      line.dryRun = true;
    } else {
      line.ignored.emplace_back(argument);
    }
  }
  return line;
}

}  // namespace galdern
