#include <cerrno>

#include "host/host_errors.h"

namespace galdern {
namespace {

using enum FailureCode;

// No room is "Too many files" when opening (no directory entry) and "Disk full" once a file is
// written; EFBIG, the file-size limit (ulimit -f), is no room for the file it stops. A loop of
// links where Config.Ra or the user file should be is one of their other refusals. A file written
// there that cannot be put on the disk because the file system turned read-only since (an ext4
// that aborted its journal) is lost as after EIO. No memory in the system is no fault of a disk.
constexpr HostErrorRow kErrorTable[] = {
    {.error = ENOENT, .code = kPathNotFound, .meansAbsent = true},
    {.error = ENOTDIR, .code = kPathNotFound, .meansAbsent = true},
    {.error = ELOOP,
     .code = kPathNotFound,
     .openingInput = kPathFileAccessError,
     .meansAbsent = true},
    {.error = ENAMETOOLONG, .code = kBadFileName, .meansAbsent = true},
    {.error = EACCES, .code = kPathFileAccessError, .meansAbsent = true, .lockHeld = true},
    {.error = EPERM, .code = kPathFileAccessError, .meansAbsent = true},
    {.error = EISDIR, .code = kPathFileAccessError, .meansAbsent = true},
    {.error = EROFS, .code = kPermissionDenied, .finishing = kDeviceIoError},
    {.error = ETXTBSY, .code = kPermissionDenied},
    {.error = EAGAIN, .code = kPermissionDenied, .lockHeld = true},
    {.error = EWOULDBLOCK, .code = kPermissionDenied, .lockHeld = true},  // EAGAIN on Linux
    {.error = EBUSY, .code = kPermissionDenied},
    {.error = EMFILE, .code = kTooManyFiles},
    {.error = ENFILE, .code = kTooManyFiles},
    {.error = ENOSPC, .code = kDiskFull, .opening = kTooManyFiles, .noRoom = true},
    {.error = EDQUOT, .code = kDiskFull, .opening = kTooManyFiles, .noRoom = true},
    {.error = EFBIG, .code = kDiskFull, .opening = kTooManyFiles, .noRoom = true},
    {.error = ENOMEM},
    {.error = EIO, .code = kDeviceIoError},
    {.error = ENXIO, .code = kDeviceUnavailable},
    {.error = ENODEV, .code = kDeviceUnavailable},
    {.error = EILSEQ, .code = kBadFileName},
};

}  // namespace

std::span<const HostErrorRow> HostErrorTable() { return kErrorTable; }

}  // namespace galdern
