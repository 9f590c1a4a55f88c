#include "run/failure_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "host/system.h"
#include "run/diagnostic.h"
#include "run/run.h"

namespace galdern {
namespace {

// The first group of a FailureLocation is the position of the failing file in this list, from 1.
// Append new files at the end so that the numbers in old reports keep their meaning. Some files
// here make no failing call (win32_errors.cpp, main.cpp): their numbers stay, so that every
// later file keeps its own.
constexpr std::array<std::string_view, 19> kSourceFiles{{
    "src/run/run.cpp",
    "src/input/site_settings.cpp",
    "src/input/user_file.cpp",
    "src/input/file_probe.cpp",
    "src/output/channel.cpp",
    "src/output/field_template.cpp",
    "src/output/text.cpp",
    "src/output/report_style.cpp",
    "src/output/category_report.cpp",
    "src/output/summary_report.cpp",
    "src/host/posix_files.cpp",
    "src/host/posix_names.cpp",
    "src/host/win32_host.cpp",
    "src/host/win32_errors.cpp",
    "src/run/failure_report.cpp",
    "src/main.cpp",
    "src/output/report_page.cpp",
    "src/output/report_pass.cpp",
    "src/run/dry_run.cpp",
}};

// True when path ends in the part known, at a separator; "\\" counts as "/". Allocates
// nothing, so that a failure report can be made when memory has run out.
bool EndsInPart(std::string_view path, std::string_view known) {
  if (path.size() < known.size()) return false;
  std::string_view tail = path.substr(path.size() - known.size());
  for (std::size_t i = 0; i < known.size(); ++i) {
    char c = tail[i] == '\\' ? '/' : tail[i];
    if (c != known[i]) return false;
  }
  return path.size() == known.size() || tail.data()[-1] == '/' || tail.data()[-1] == '\\';
}

unsigned SourceFileNumber(std::string_view path) {
  for (std::size_t i = 0; i < kSourceFiles.size(); ++i) {
    if (EndsInPart(path, kSourceFiles[i])) return static_cast<unsigned>(i + 1);
  }
  return 0;
}

constexpr std::string_view kModuleName = "GALDERN ";

void WriteReportLine(Console& console, const RunFailure& failure) {
  std::string line(kLineEnd);
  line += FailureMessage(failure.code());
  line += " in module ";
  line += kModuleName;
  line += " at address ";
  line += FailureLocation(failure.where());
  line += kLineEnd;
  console.Write(line);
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

std::span<const std::string_view> NumberedSourceFiles() { return kSourceFiles; }

std::string FailureLocation(const SourceLocation& where) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", SourceFileNumber(where.file_name()) & 0xFFFFu,
                static_cast<unsigned>(where.line()) & 0xFFFFu);
  return text;
}

void InstallLastResortReport() { std::set_terminate(ReportTermination); }

int FailureReport(Console& console, Channels& channels, const RunFailure& failure,
                  std::string_view subject) {
  WriteReportLine(console, failure);
  for (;;) {
    try {
      channels.CloseAllChannels();
      break;
    } catch (const RunFailure& another) {
      // The failing channel is closed by now; report and go on with the rest.
      WriteReportLine(console, another);
    }
  }
  FailureDetail detail = failure.detail();
  if (detail.reason.empty()) detail.reason = FailureMessage(failure.code());
  console.WriteDiagnostic(DiagnosticLine(subject, detail), Severity::kFailure);
  if (console.IsInteractive()) {
    console.Write("\r\nHit any key to return to system");
    console.WaitForKey();
    console.Write(kLineEnd);
  }
  return kExitFailure;
}

}  // namespace galdern
