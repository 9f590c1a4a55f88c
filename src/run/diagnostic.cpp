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

namespace {

// What a counter counts, as the warning names it before "by" and the user.
std::string_view MeasureWords(Category measure) {
  switch (measure) {
    case Category::kCalls:
      return "calls made";
    case Category::kUploads:
      return "files uploaded";
    case Category::kDownloads:
      return "files downloaded";
    case Category::kUploadKb:
      return "KB uploaded";
    case Category::kDownloadKb:
      return "KB downloaded";
    case Category::kMessages:
      return "messages posted";
  }
  return "";
}

}  // namespace

std::string WideFieldWarning(const WideField& field) {
  std::string_view name = field.entry.Name();
  name = name.substr(0, name.find_last_not_of(' ') + 1);  // the padding of the stored field
  std::string line(kProgramName);
  line += ": ";
  line += field.report;
  line += ": " + std::to_string(field.entry.Counter(field.measure)) + " (";
  line += MeasureWords(field.measure);
  line += " by ";
  line += ShownName(name);
  line += ") is wider than its column; that line of the frame grows by ";
  line += std::to_string(field.growth);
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
