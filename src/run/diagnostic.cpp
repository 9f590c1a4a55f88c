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

std::string NamesakeWarning(std::string_view subject, const NameChoice& choice) {
  std::string line(kProgramName);
  line += ": ";
  line += subject;
  line += choice.directory ? ": several directories" : ": several files";
  line += " match without regard to case; using " + choice.used + ", passing over ";
  for (std::size_t i = 0; i < choice.passedOver.size(); ++i) {
    if (i > 0) line += ", ";
    line += choice.passedOver[i];
  }
  return line;
}

std::string MissingConfigNotice(std::string_view directory) {
  std::string line(kProgramName);
  line += ": Config.Ra: none in ";
  line += directory;
  line += " (the directory galdern runs in); its settings are read as empty";
  return line;
}

}  // namespace galdern
