#include "host/failure.h"

#include <array>
#include <cstdio>
#include <utility>

namespace galdern {
namespace {

constexpr std::array<std::pair<FailureCode, std::string_view>, 16> kMessages{{
    {FailureCode::kIllegalFunctionCall, "Illegal function call"},
    {FailureCode::kOverflow, "Overflow"},
    {FailureCode::kTypeMismatch, "Type mismatch"},
    {FailureCode::kDeviceFault, "Device fault"},
    {FailureCode::kBadFileNameOrNumber, "Bad file name or number"},
    {FailureCode::kFileAlreadyOpen, "File already open"},
    {FailureCode::kDeviceIoError, "Device I/O error"},
    {FailureCode::kDiskFull, "Disk full"},
    {FailureCode::kBadFileName, "Bad file name"},
    {FailureCode::kTooManyFiles, "Too many files"},
    {FailureCode::kDeviceUnavailable, "Device unavailable"},
    {FailureCode::kPermissionDenied, "Permission denied"},
    {FailureCode::kDiskNotReady, "Disk not ready"},
    {FailureCode::kDiskMediaError, "Disk-media error"},
    {FailureCode::kPathFileAccessError, "Path/File access error"},
    {FailureCode::kPathNotFound, "Path not found"},
}};

// The first group of a FailureLocation is the position of the failing file in this list, from 1.
// Append new files at the end so that the numbers in old reports keep their meaning.
constexpr std::array<std::string_view, 17> kSourceFiles{{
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
    "src/host/posix_host.cpp",
    "src/host/posix_names.cpp",
    "src/host/win32_host.cpp",
    "src/host/win32_errors.cpp",
    "src/run/failure_report.cpp",
    "src/main.cpp",
    "src/output/report_page.cpp",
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

}  // namespace

void RaiseFailure(FailureCode code, SourceLocation where, FailureDetail detail) {
  throw RunFailure(code, where, std::move(detail));
}

std::string_view FailureMessage(FailureCode code) {
  for (const auto& [known, message] : kMessages) {
    if (known == code) return message;
  }
  return "Unprintable error";
}

std::string FailureLocation(const SourceLocation& where) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", SourceFileNumber(where.file_name()) & 0xFFFFu,
                static_cast<unsigned>(where.line()) & 0xFFFFu);
  return text;
}

}  // namespace galdern
