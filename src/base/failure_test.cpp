/*
 * Compares FailureMessage with texts written out a second time, so that a changed wording in the
 * table fails here.
 */
#include "base/failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace galdern {
namespace {

TEST(FailureMessageTest, EachCodeHasItsFixedText) {
  // Two rows reach the fallback text: kUnprintableError, which is a named code without a message,
  // and 99, which no enumerator has.
  const std::pair<FailureCode, std::string_view> cases[] = {
      {FailureCode::kOverflow, "Overflow"},
      {FailureCode::kDeviceFault, "Device fault"},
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
      {FailureCode::kUnprintableError, "Unprintable error"},
      {FailureCode::kFileAlreadyOpen, "File already open"},
      {FailureCode::kIllegalFunctionCall, "Illegal function call"},
      {FailureCode::kTypeMismatch, "Type mismatch"},
      {FailureCode::kBadFileNameOrNumber, "Bad file name or number"},
      {static_cast<FailureCode>(99), "Unprintable error"},
  };
  for (const auto& [code, message] : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all wrong texts. The cast
    // is needed because a scoped enum does not convert to int by itself; a wrong disk-full text is
    // reported with 61.
    EXPECT_EQ(FailureMessage(code), message) << static_cast<int>(code);
  }
}

}  // namespace
}  // namespace galdern
