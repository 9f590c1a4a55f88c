#include "run/diagnostic.h"

namespace galdern {

std::string DiagnosticLine(std::string_view subject, const FailureDetail& detail) {
  std::string line(kProgramName);
  line += ": ";
  std::string_view name = subject.empty() ? std::string_view(detail.hostName) : subject;
  if (!name.empty()) {
    line += name;
    if (!detail.hostName.empty() && detail.hostName != name) {
      line += " (" + detail.hostName + ")";
    }
    line += ": ";
  }
  line += detail.reason;
  return line;
}

std::string NamesakeWarning(std::string_view subject, const std::vector<std::string>& names) {
  std::string line(kProgramName);
  line += ": ";
  line += subject;
  line += ": several files match without regard to case; using " + names.front();
  line += ", passing over ";
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (i > 1) line += ", ";
    line += names[i];
  }
  return line;
}

}  // namespace galdern
