// GALDERN: the nightly top-ten display files of a BBS. The command line is ignored, but for
// --help, --version and --dry-run.
#include "host/system.h"
#include "run/command_line.h"
#include "run/diagnostic.h"
#include "run/dry_run.h"
#include "run/failure_report.h"
#include "run/run.h"

int main(int argc, char** argv) {
  galdern::InstallLastResortReport();
  galdern::System system = galdern::MakeSystem();
  galdern::CommandLine line =
      galdern::ReadCommandLine({argv + 1, static_cast<std::size_t>(argc - 1)});
  if (line.answer) {
    system.console->Write(*line.answer);
    return 0;
  }
  if (!line.takenForDryRun.empty()) {
    system.console->WriteDiagnostic(galdern::DryRunSpellingNotice(line.takenForDryRun),
                                    galdern::Severity::kNotice);
  }
  if (!line.ignored.empty()) {
    system.console->WriteDiagnostic(galdern::IgnoredWordsNotice(line.ignored),
                                    galdern::Severity::kWarning);
  }
  return line.dryRun ? galdern::DryRun(*system.files, *system.console)
                     : galdern::Run(*system.files, *system.console);
}
