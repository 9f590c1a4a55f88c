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
  const Case cases[] = {
      {ENOENT, kOpenOutput, FailureCode::kPathNotFound},
      {ENOTDIR, kOpenOutput, FailureCode::kPathNotFound},
      {ELOOP, kOpenOutput, FailureCode::kPathNotFound},        // a loop of symbolic links
      {ELOOP, kOpenInput, FailureCode::kPathFileAccessError},  // Config.Ra's other refusals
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
      {ENOMEM, kOpenInput, FailureCode::kPathFileAccessError},  // no memory: no fault of a disk
      {ENOMEM, kOpenOutput, FailureCode::kTooManyFiles},
      {ENOMEM, kRead, FailureCode::kUnprintableError},
      {ENOMEM, kFinish, FailureCode::kUnprintableError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureForHostError(c.error, c.access), c.code) << c.error;
  }
}

// The presence probe's "no existe" is for a name that leads to no file we may read; every error
// that says the system could not tell fails the run instead. A lock call's refusal by another's
// lock is told apart from its failures.
TEST(HostErrorColumnsTest, AbsentNoRoomAndHeldAreEachTheirOwnErrors) {
  for (int error : {ENOENT, ENOTDIR, EACCES, EPERM, ELOOP, ENAMETOOLONG, EISDIR}) {
    EXPECT_TRUE(MeansAbsent(error)) << error;
  }
  for (int error : {EIO, EMFILE, ENFILE, ENOMEM, ENXIO, EAGAIN, EOVERFLOW, 0}) {
    EXPECT_FALSE(MeansAbsent(error)) << error;
  }
  for (int error : {ENOSPC, EDQUOT, EFBIG}) EXPECT_TRUE(IsNoRoomError(error)) << error;
  for (int error : {EIO, EROFS, ENOMEM}) EXPECT_FALSE(IsNoRoomError(error)) << error;
  for (int error : {EAGAIN, EWOULDBLOCK, EACCES}) EXPECT_TRUE(LockHeldByAnother(error)) << error;
  for (int error : {ENOLCK, EIO, EBADF, EINTR}) EXPECT_FALSE(LockHeldByAnother(error)) << error;
}

}  // namespace
}  // namespace galdern
