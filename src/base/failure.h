// Run-time failures: a failing operation raises one RunFailure carrying its code and the call
// site; the run handles it once and writes the failure report.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace galdern {

// The numbers of the messages of the failure report; a code without a message is shown as
// "Unprintable error".
enum class FailureCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kInsufficientMemory = 7,
  kTypeMismatch = 13,
  kDeviceFault = 25,
  kBadFileNameOrNumber = 52,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kUnprintableError = 255,
};

// Where a failing call stands in the source. Like std::source_location, which the clang of
// this platform cannot provide with libstdc++; the builtins work in every compiler we use.
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    return SourceLocation(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

// What the failure report's diagnostic line tells beyond the code: the name under which the
// host opened the file (empty when no file is concerned) and the operating system's own words.
struct FailureDetail {
  std::string hostName;
  std::string reason;
};

class RunFailure {
 public:
  RunFailure(FailureCode code, SourceLocation where, FailureDetail detail = {})
      : code_(code), where_(where), detail_(std::move(detail)) {}

  FailureCode code() const { return code_; }
  const SourceLocation& where() const { return where_; }
  const FailureDetail& detail() const { return detail_; }

 private:
  FailureCode code_;
  SourceLocation where_;
  FailureDetail detail_;
};

[[noreturn]] void RaiseFailure(FailureCode code, SourceLocation where = SourceLocation::current(),
                               FailureDetail detail = {});

// The fixed English message of a code; "Unprintable error" for a code without one.
std::string_view FailureMessage(FailureCode code);

}  // namespace galdern
