/*
 * Checks the mapping from Windows error codes to failures, one row per error, access and expected
 * result. Two codes appear with different accesses to show where the access decides.
 * ERROR_DISK_FULL gives kDiskFull on kWrite but kTooManyFiles on kOpenOutput;
 * ERROR_INVALID_PARAMETER, which has no row in the error table, gives kPathFileAccessError on
 * kOpenInput but kTooManyFiles on kOpenOutput.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "host/host_errors.h"

namespace galdern {
namespace {

TEST(FailureForHostErrorTest, TheMessagesASysopSees) {
  using enum HostAccess;
  struct Case {
    DWORD error;
    HostAccess access;
    FailureCode code;
  };
  const Case cases[] = {
      {ERROR_PATH_NOT_FOUND, kOpenOutput, FailureCode::kPathNotFound},
      {ERROR_ACCESS_DENIED, kOpenOutput, FailureCode::kPathFileAccessError},
      {ERROR_SHARING_VIOLATION, kOpenOutput, FailureCode::kPermissionDenied},
      {ERROR_LOCK_VIOLATION, kWrite, FailureCode::kPermissionDenied},
      {ERROR_WRITE_PROTECT, kOpenOutput, FailureCode::kPermissionDenied},
      {ERROR_TOO_MANY_OPEN_FILES, kOpenInput, FailureCode::kTooManyFiles},
      {ERROR_DISK_FULL, kWrite, FailureCode::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, kFinish, FailureCode::kDiskFull},
      {ERROR_DISK_FULL, kOpenOutput, FailureCode::kTooManyFiles},
      {ERROR_NOT_READY, kOpenOutput, FailureCode::kDiskNotReady},
      {ERROR_INVALID_DRIVE, kOpenOutput, FailureCode::kDeviceUnavailable},
      {ERROR_INVALID_NAME, kOpenOutput, FailureCode::kBadFileName},
      {ERROR_WRITE_FAULT, kWrite, FailureCode::kDeviceFault},
      {ERROR_CRC, kRead, FailureCode::kDeviceIoError},
      {ERROR_NOT_DOS_DISK, kOpenInput, FailureCode::kDiskMediaError},
      {ERROR_INVALID_PARAMETER, kOpenInput, FailureCode::kPathFileAccessError},
      {ERROR_INVALID_PARAMETER, kOpenOutput, FailureCode::kTooManyFiles},
  };
  for (const Case& c : cases) {
    // A mismatch prints the error code but not the access; for a code listed twice, the expected
    // failure tells the rows apart.
    EXPECT_EQ(FailureForHostError(static_cast<int>(c.error), c.access), c.code) << c.error;
  }
}

}  // namespace
}  // namespace galdern
