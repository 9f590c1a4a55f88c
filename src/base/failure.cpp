/*
 * Throws failures as RunFailure exceptions and turns their codes into fixed texts. RaiseFailure
 * packs code, call site and detail into the exception, and a handler can pass the code it carries
 * to FailureMessage, which searches a constant table. The two share no mutable state, so neither
 * has to run first.
 */
#include "base/failure.h"

#include <array>
#include <utility>

namespace galdern {
namespace {

// Keep the count equal to the rows: a larger one would add pairs with code 0 and an empty text.
constexpr std::array<std::pair<FailureCode, std::string_view>, 17> kMessages{{
    {FailureCode::kIllegalFunctionCall, "Illegal function call"},
    {FailureCode::kOverflow, "Overflow"},
    {FailureCode::kInsufficientMemory, "Insufficient memory"},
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

}  // namespace

void RaiseFailure(FailureCode code, SourceLocation where, FailureDetail detail) {
  throw RunFailure(code, where, std::move(detail));
}

// The view refers to a string literal, so it stays valid after the return.
std::string_view FailureMessage(FailureCode code) {
  for (const auto& [known, message] : kMessages) {
    if (known == code) return message;
  }
  // Code 255 ends here, having no row.
  return "Unprintable error";
}

}  // namespace galdern
