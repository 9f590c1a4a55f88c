#include <cerrno>

#include "host/host_errors.h"

namespace galdern {
namespace {

// No room is "Too many files" when opening (no directory entry) and "Disk full" once a file is
// written; EFBIG, the file-size limit (ulimit -f), is no room for the file it stops. A loop of
// links where Config.Ra or the user file should be is one of their other refusals. A file written
// there that cannot be put on the disk because the file system turned read-only since (an ext4
// that aborted its journal) is lost as after EIO. No memory in the system is no fault of a disk.
constexpr HostErrorRow kErrorTable[] = {
    {.error = ENOENT, .code = FailureCode::kPathNotFound, .meansAbsent = true},
    {.error = ENOTDIR, .code = FailureCode::kPathNotFound, .meansAbsent = true},
    {.error = ELOOP,
     .code = FailureCode::kPathNotFound,
     .openingInput = FailureCode::kPathFileAccessError,
     .meansAbsent = true},
    {.error = ENAMETOOLONG, .code = FailureCode::kBadFileName, .meansAbsent = true},
    {.error = EACCES,
     .code = FailureCode::kPathFileAccessError,
     .meansAbsent = true,
     .lockHeld = true},
    {.error = EPERM, .code = FailureCode::kPathFileAccessError, .meansAbsent = true},
    {.error = EISDIR, .code = FailureCode::kPathFileAccessError, .meansAbsent = true},
    {.error = EROFS,
     .code = FailureCode::kPermissionDenied,
     .finishing = FailureCode::kDeviceIoError},
    {.error = ETXTBSY, .code = FailureCode::kPermissionDenied},
    {.error = EAGAIN, .code = FailureCode::kPermissionDenied, .lockHeld = true},
    {.error = EWOULDBLOCK,
     .code = FailureCode::kPermissionDenied,
     .lockHeld = true},  // EAGAIN on Linux
    {.error = EBUSY, .code = FailureCode::kPermissionDenied},
    {.error = EMFILE, .code = FailureCode::kTooManyFiles},
    {.error = ENFILE, .code = FailureCode::kTooManyFiles},
    {.error = ENOSPC,
     .code = FailureCode::kDiskFull,
     .opening = FailureCode::kTooManyFiles,
     .noRoom = true},
    {.error = EDQUOT,
     .code = FailureCode::kDiskFull,
     .opening = FailureCode::kTooManyFiles,
     .noRoom = true},
    {.error = EFBIG,
     .code = FailureCode::kDiskFull,
     .opening = FailureCode::kTooManyFiles,
     .noRoom = true},
    {.error = ENOMEM},
    {.error = EIO, .code = FailureCode::kDeviceIoError},
    {.error = ENXIO, .code = FailureCode::kDeviceUnavailable},
    {.error = ENODEV, .code = FailureCode::kDeviceUnavailable},
    {.error = EILSEQ, .code = FailureCode::kBadFileName},
};

}  // namespace

std::span<const HostErrorRow> HostErrorTable() { return kErrorTable; }

}  // namespace galdern
