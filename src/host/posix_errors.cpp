#include <cerrno>
#include <initializer_list>

#include "host/host_errors.h"

namespace galdern {
namespace {

struct ErrorRow {
  int error;
  FailureCode code;
};

// ENOSPC and EDQUOT depend on the access; see below.
constexpr std::initializer_list<ErrorRow> kErrorTable = {
    {ENOENT, FailureCode::kPathNotFound},
    {ENOTDIR, FailureCode::kPathNotFound},
    {ELOOP, FailureCode::kPathNotFound},
    {EACCES, FailureCode::kPathFileAccessError},
    {EPERM, FailureCode::kPathFileAccessError},
    {EISDIR, FailureCode::kPathFileAccessError},
    {EROFS, FailureCode::kPermissionDenied},
    {ETXTBSY, FailureCode::kPermissionDenied},
    {EAGAIN, FailureCode::kPermissionDenied},
    {EBUSY, FailureCode::kPermissionDenied},
    {EMFILE, FailureCode::kTooManyFiles},
    {ENFILE, FailureCode::kTooManyFiles},
    {EFBIG, FailureCode::kDiskFull},
    {EIO, FailureCode::kDeviceIoError},
    {ENXIO, FailureCode::kDeviceUnavailable},
    {ENODEV, FailureCode::kDeviceUnavailable},
    {ENAMETOOLONG, FailureCode::kBadFileName},
    {EILSEQ, FailureCode::kBadFileName},
};

}  // namespace

FailureCode FailureForHostError(int error, HostAccess access) {
  if (error == ENOSPC || error == EDQUOT) return NoRoomFailure(access);
  for (const ErrorRow& row : kErrorTable) {
    if (row.error == error) return row.code;
  }
  return UnlistedFailure(access);
}

}  // namespace galdern
