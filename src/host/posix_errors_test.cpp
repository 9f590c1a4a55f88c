/*
 * Checks which FailureCode FailureForHostError gives for an errno value together with the access
 * that met it. Some rows repeat an errno with another access, because the answer can turn on both:
 * EROFS is a denied permission when an output is opened but a device error at the finish, and
 * ENOSPC is too many files on an open but a full disk on a write.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "host/host_errors.h"

namespace galdern {
namespace {

TEST(FailureForHostErrorTest, TheMessagesASysopSees) {
  using enum HostAccess;
  struct Case {
    int error;
    HostAccess access;
    FailureCode code;
  };
  // EOVERFLOW has no row in the error table, so its three cases reach the fallback, which decides
  // by access alone.
  const Case cases[] = {
      {ENOENT, kOpenOutput, FailureCode::kPathNotFound},
      {ENOTDIR, kOpenOutput, FailureCode::kPathNotFound},
      {ELOOP, kOpenOutput, FailureCode::kPathNotFound},  // a loop of symbolic links
      {EPERM, kOpenOutput, FailureCode::kPathFileAccessError},
      {ETXTBSY, kOpenOutput, FailureCode::kPermissionDenied},
      {EBUSY, kOpenOutput, FailureCode::kPermissionDenied},
      {ENODEV, kOpenOutput, FailureCode::kDeviceUnavailable},
      {EILSEQ, kOpenOutput, FailureCode::kBadFileName},
      {EACCES, kOpenOutput, FailureCode::kPathFileAccessError},
      {EISDIR, kOpenOutput, FailureCode::kPathFileAccessError},
      {EACCES, kOpenInput, FailureCode::kPathFileAccessError},
      {EROFS, kOpenOutput, FailureCode::kPermissionDenied},
      {EROFS, kFinish, FailureCode::kDeviceIoError},  // turned read-only under a written file
      {EAGAIN, kOpenOutput, FailureCode::kPermissionDenied},
      {EMFILE, kOpenOutput, FailureCode::kTooManyFiles},
      {ENFILE, kOpenInput, FailureCode::kTooManyFiles},
      {ENOSPC, kOpenOutput, FailureCode::kTooManyFiles},  // no room for a directory entry
      {ENOSPC, kOpenInput, FailureCode::kTooManyFiles},
      {ENOSPC, kWrite, FailureCode::kDiskFull},
      {EDQUOT, kFinish, FailureCode::kDiskFull},
      {EFBIG, kWrite, FailureCode::kDiskFull},
      {EIO, kWrite, FailureCode::kDeviceIoError},
      {EIO, kRead, FailureCode::kDeviceIoError},
      {ENXIO, kOpenOutput, FailureCode::kDeviceUnavailable},
      {ENAMETOOLONG, kOpenOutput, FailureCode::kBadFileName},
      {EOVERFLOW, kOpenInput, FailureCode::kPathFileAccessError},  // other refusals
      {EOVERFLOW, kOpenOutput, FailureCode::kTooManyFiles},
      {EOVERFLOW, kWrite, FailureCode::kDeviceIoError},
  };
  for (const Case& c : cases) {
    // The errno is printed because the loop goes on after a mismatch; rows that share one differ
    // only in their access, which is not shown.
    EXPECT_EQ(FailureForHostError(c.error, c.access), c.code) << c.error;
  }
}

}  // namespace
}  // namespace galdern
