#include "run/failure_report.h"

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

}  // namespace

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
