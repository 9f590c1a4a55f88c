// GALDERN: the nightly top-ten display files of a BBS. The command line is ignored, but for
// --help and --version.
#include "host/host.h"
#include "run/command_line.h"
#include "run/failure_report.h"
#include "run/run.h"

int main(int argc, char** argv) {
  galdern::InstallLastResortReport();
  std::unique_ptr<galdern::Host> host = galdern::MakeSystemHost();
  if (auto answer = galdern::CommandLineAnswer({argv + 1, static_cast<std::size_t>(argc - 1)})) {
    host->WriteToConsole(*answer);
    return 0;
  }
  return galdern::Run(*host);
}
