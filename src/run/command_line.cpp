#include "run/command_line.h"

#include <string_view>

#include "base/dos_names.h"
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
    "             would have, and on standard error where each report would go and what\r\n"
    "             is there; no file is created, changed or locked for writing (any word\r\n"
    "             that begins with --dry, -dry or /dry is taken for it)\r\n"
    "  -h, --help show this text and exit (/?, /h and -? too)\r\n"
    "  --version  show the version and exit\r\n"
    "\r\n"
    "See " GALDERN_MANUAL "; galdern-view shows a report as a caller sees it.\r\n";

// Whether a word begins with "--dry", "-dry" or "/dry" in any letter case: "--dryrun",
// "--DRY-RUN", "--dry-run=yes" and "/dry-run" are near misses of the dry run, and taking one for
// an unknown word would run the real night where the sysop believes nothing is written.
bool MeansDryRun(std::string_view word) {
  for (std::string_view start : {"--dry", "-dry", "/dry"}) {
    if (dos_names::AsciiLowered(word.substr(0, start.size())) == start) return true;
  }
  return false;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  if (arguments.size() == 1) {
    std::string_view argument = arguments[0];
    // -h, /? and their kin too: a sysop trying the usual short option, or Windows's, must not
    // get four reports where they stand.
    if (argument == "--help" || argument == "-h" || argument == "/?" || argument == "/h" ||
        argument == "/H" || argument == "-?") {
      line.answer = std::string(kUsage);
    } else if (argument == "--version") {
      line.answer = "galdern " GALDERN_VERSION "\r\n";
    }
    if (line.answer) return line;
  }
  for (std::string_view argument : arguments) {
    // A dry run wherever it is asked for: a sysop who typed it believes nothing is written.
    if (MeansDryRun(argument)) {
      line.dryRun = true;
      if (argument != "--dry-run") line.takenForDryRun.emplace_back(argument);
    } else {
      line.ignored.emplace_back(argument);
    }
  }
  return line;
}

}  // namespace galdern
