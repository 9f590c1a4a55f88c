#include <windows.h>

#include "host/host_errors.h"

namespace galdern {
namespace {

using enum FailureCode;

constexpr int Row(DWORD error) { return static_cast<int>(error); }

// A full disk is "Too many files" when opening (no directory entry) and "Disk full" once a file
// is written. Another program's share mode or lock refuses an open or a lock alike. No memory in
// the system is no fault of a disk.
constexpr HostErrorRow kErrorTable[] = {
    {.error = Row(ERROR_FILE_NOT_FOUND), .code = kPathNotFound, .meansAbsent = true},
    {.error = Row(ERROR_PATH_NOT_FOUND), .code = kPathNotFound, .meansAbsent = true},
    {.error = Row(ERROR_BAD_NETPATH), .code = kPathNotFound, .meansAbsent = true},
    {.error = Row(ERROR_BAD_NET_NAME), .meansAbsent = true},
    {.error = Row(ERROR_DIRECTORY), .code = kPathNotFound, .meansAbsent = true},
    {.error = Row(ERROR_ACCESS_DENIED), .code = kPathFileAccessError, .meansAbsent = true},
    {.error = Row(ERROR_SHARING_VIOLATION), .code = kPermissionDenied, .lockHeld = true},
    {.error = Row(ERROR_LOCK_VIOLATION), .code = kPermissionDenied, .lockHeld = true},
    {.error = Row(ERROR_WRITE_PROTECT), .code = kPermissionDenied},
    {.error = Row(ERROR_TOO_MANY_OPEN_FILES), .code = kTooManyFiles},
    {.error = Row(ERROR_NOT_ENOUGH_MEMORY)},
    {.error = Row(ERROR_OUTOFMEMORY)},
    {.error = Row(ERROR_NOT_READY), .code = kDiskNotReady},
    {.error = Row(ERROR_INVALID_DRIVE), .code = kDeviceUnavailable},
    {.error = Row(ERROR_BAD_UNIT), .code = kDeviceUnavailable},
    {.error = Row(ERROR_DEV_NOT_EXIST), .code = kDeviceUnavailable},
    {.error = Row(ERROR_INVALID_NAME), .code = kBadFileName, .meansAbsent = true},
    {.error = Row(ERROR_BAD_PATHNAME), .code = kBadFileName, .meansAbsent = true},
    {.error = Row(ERROR_FILENAME_EXCED_RANGE), .code = kBadFileName, .meansAbsent = true},
    {.error = Row(ERROR_WRITE_FAULT), .code = kDeviceFault},
    {.error = Row(ERROR_READ_FAULT), .code = kDeviceIoError},
    {.error = Row(ERROR_CRC), .code = kDeviceIoError},
    {.error = Row(ERROR_SECTOR_NOT_FOUND), .code = kDeviceIoError},
    {.error = Row(ERROR_GEN_FAILURE), .code = kDeviceIoError},
    {.error = Row(ERROR_IO_DEVICE), .code = kDeviceIoError},
    {.error = Row(ERROR_NOT_DOS_DISK), .code = kDiskMediaError},
    {.error = Row(ERROR_UNRECOGNIZED_MEDIA), .code = kDiskMediaError},
    {.error = Row(ERROR_DISK_FULL), .code = kDiskFull, .opening = kTooManyFiles, .noRoom = true},
    {.error = Row(ERROR_HANDLE_DISK_FULL),
     .code = kDiskFull,
     .opening = kTooManyFiles,
     .noRoom = true},
};

}  // namespace

std::span<const HostErrorRow> HostErrorTable() { return kErrorTable; }

}  // namespace galdern
