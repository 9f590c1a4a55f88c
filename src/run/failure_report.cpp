#include "run/failure_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "run/diagnostic.h"
#include "run/run.h"

namespace galdern {
namespace {

constexpr std::string_view kModuleName = "GALDERN ";

void WriteReportLine(Host& host, const RunFailure& failure) {
  std::string line(kLineEnd);
  line += FailureMessage(failure.code());
  line += " in module ";
  line += kModuleName;
  line += " at address ";
  line += FailureLocation(failure.where());
  line += kLineEnd;
  host.WriteConsole(line);
}

// The C++ runtime ends the program here when not even a failure could be raised. Nothing in it
// allocates: the location is nine characters, held in the string itself.
[[noreturn]] void ReportTermination() {
  std::string location = FailureLocation(SourceLocation::current());
  char line[96];
  int length =
      std::snprintf(line, sizeof line, "\r\n%s in module %.*s at address %s\r\n",
                    FailureMessage(FailureCode::kUnprintableError).data(),
                    static_cast<int>(kModuleName.size()), kModuleName.data(), location.c_str());
  WriteLastResort({line, static_cast<std::size_t>(std::max(length, 0))},
                  "galdern: out of memory\n");
  std::_Exit(kExitFailure);
}

}  // namespace

void InstallLastResortReport() { std::set_terminate(ReportTermination); }

int FailureReport(Host& host, Channels& channels, const RunFailure& failure,
                  std::string_view subject) {
  WriteReportLine(host, failure);
  for (;;) {
    try {
      channels.CloseAllChannels();
      break;
    } catch (const RunFailure& another) {
      // The failing channel is closed by now; report and go on with the rest.
      WriteReportLine(host, another);
    }
  }
  FailureDetail detail = failure.detail();
  if (detail.reason.empty()) detail.reason = FailureMessage(failure.code());
  host.WriteDiagnostic(DiagnosticLine(subject, detail));
  if (host.ConsoleIsInteractive()) {
    host.WriteConsole("\r\nHit any key to return to system");
    host.WaitForKey();
    host.WriteConsole(kLineEnd);
  }
  return kExitFailure;
}

}  // namespace galdern
