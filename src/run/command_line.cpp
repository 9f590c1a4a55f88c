#include "run/command_line.h"

#include <string_view>

#include "base/version.h"

namespace galdern {
namespace {

constexpr std::string_view kUsage =
    "Usage: galdern\r\n"
    "\r\n"
    "Writes the nightly top-ten display files of a RemoteAccess 2.x BBS. Run it with no\r\n"
    "arguments in the BBS's system directory, the one that holds Config.Ra; any other\r\n"
    "command line is ignored and nothing is asked.\r\n"
    "\r\n"
    "Reads:  Config.Ra (the report directory, the user-file directory, the system directory\r\n"
    "        and the BBS name) and users.bbs in the user-file directory.\r\n"
    "Writes: Ranking.Asc, Ranking.Ans, Inicial.Asc and Inicial.Ans in the report directory.\r\n"
    "\r\n"
    "Exit status: 0 all four files written; 1 users.bbs is missing; 2 a failure report.\r\n"
    "\r\n"
    "  -h, --help show this text and exit (/? too)\r\n"
    "  --version  show the version and exit\r\n"
    "\r\n"
    "See " GALDERN_MANUAL ".\r\n";

}  // namespace

std::optional<std::string> CommandLineAnswer(std::span<const char* const> arguments) {
  if (arguments.size() != 1) return std::nullopt;
  std::string_view argument = arguments[0];
  // -h and /? too: a sysop trying the usual short option, or Windows's, must not get four
  // reports where they stand.
  if (argument == "--help" || argument == "-h" || argument == "/?") return std::string(kUsage);
  if (argument == "--version") return "galdern " GALDERN_VERSION "\r\n";
  return std::nullopt;
}

}  // namespace galdern
