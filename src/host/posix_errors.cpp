#include <cerrno>
#include <initializer_list>

#include "host/host_errors.h"

namespace galdern {
namespace {

struct ErrorRow {
  int error;
  FailureCode code;
};

// No room depends on the access; see below. EFBIG, the file-size limit (ulimit -f), is no room
// for the file it stops.
constexpr std::initializer_list<ErrorRow> kErrorTable = {
    {ENOENT, FailureCode::kPathNotFound},       {ENOTDIR, FailureCode::kPathNotFound},
    {ELOOP, FailureCode::kPathNotFound},        {EACCES, FailureCode::kPathFileAccessError},
    {EPERM, FailureCode::kPathFileAccessError}, {EISDIR, FailureCode::kPathFileAccessError},
    {EROFS, FailureCode::kPermissionDenied},    {ETXTBSY, FailureCode::kPermissionDenied},
    {EAGAIN, FailureCode::kPermissionDenied},   {EBUSY, FailureCode::kPermissionDenied},
    {EMFILE, FailureCode::kTooManyFiles},       {ENOMEM, FailureCode::kInsufficientMemory},
    {ENFILE, FailureCode::kTooManyFiles},       {EIO, FailureCode::kDeviceIoError},
    {ENXIO, FailureCode::kDeviceUnavailable},   {ENODEV, FailureCode::kDeviceUnavailable},
    {ENAMETOOLONG, FailureCode::kBadFileName},  {EILSEQ, FailureCode::kBadFileName},
};

}  // namespace

bool IsNoRoomError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

FailureCode FailureForHostError(int error, HostAccess access) {
  if (IsNoRoomError(error)) return NoRoomFailure(access);
  // A file written there that cannot be put on the disk: it turned read-only since (an ext4
  // that aborted its journal), and what was written is lost, as after EIO.
  if (error == EROFS && access == HostAccess::kFinish) return FailureCode::kDeviceIoError;
  for (const ErrorRow& row : kErrorTable) {
    if (row.error == error) return row.code;
  }
  return UnlistedFailure(access);
}

}  // namespace galdern
