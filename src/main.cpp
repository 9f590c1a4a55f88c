// GALDERN: the nightly top-ten display files of a BBS. The command line is ignored, but for
// --help, --version and --dry-run.
#include "host/host.h"
#include "run/command_line.h"
#include "run/diagnostic.h"
#include "run/dry_run.h"
#include "run/failure_report.h"
#include "run/run.h"

int main(int argc, char** argv) {
  galdern::InstallLastResortReport();
  std::unique_ptr<galdern::Host> host = galdern::MakeSystemHost();
  galdern::CommandLine line =
      galdern::ReadCommandLine({argv + 1, static_cast<std::size_t>(argc - 1)});
  if (line.answer) {
    host->WriteToConsole(*line.answer);
    return 0;
  }
  if (!line.ignored.empty()) host->WriteDiagnostic(galdern::IgnoredWordsNotice(line.ignored));
  return line.dryRun ? galdern::DryRun(*host) : galdern::Run(*host);
}
