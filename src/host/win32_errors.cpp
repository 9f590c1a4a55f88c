/*
 * Classifies Windows error codes for the host layer: a constant table pairs a code with the
 * failure to report and with flags for the cases where the caller must act differently. The flags
 * mark an error that counts as no file there, a lock held by another program, or a disk with no
 * room left. A row names only what it needs, and the members it leaves out keep the defaults of
 * HostErrorRow, so the two out-of-memory rows carry nothing but their code. The table holds no
 * mutable state and needs no setup before use.
 */
#include <windows.h>

#include "host/host_errors.h"

namespace galdern {
namespace {

// Converts to the signed type in which win32_host.cpp also passes its GetLastError values;
// ERROR_SHARING_VIOLATION, 32 as a DWORD, stays 32, so no code in the table changes value.
constexpr int Row(DWORD error) { return static_cast<int>(error); }

// A full disk is "Too many files" when opening (no directory entry) and "Disk full" once a file
// is written. Another program's share mode or lock refuses an open or a lock alike. No memory in
// the system is no fault of a disk.
constexpr HostErrorRow kErrorTable[] = {
    {.error = Row(ERROR_FILE_NOT_FOUND), .code = FailureCode::kPathNotFound, .meansAbsent = true},
    {.error = Row(ERROR_PATH_NOT_FOUND), .code = FailureCode::kPathNotFound, .meansAbsent = true},
    {.error = Row(ERROR_BAD_NETPATH), .code = FailureCode::kPathNotFound, .meansAbsent = true},
    {.error = Row(ERROR_BAD_NET_NAME), .meansAbsent = true},
    {.error = Row(ERROR_DIRECTORY), .code = FailureCode::kPathNotFound, .meansAbsent = true},
    {.error = Row(ERROR_ACCESS_DENIED),
     .code = FailureCode::kPathFileAccessError,
     .meansAbsent = true},
    {.error = Row(ERROR_SHARING_VIOLATION),
     .code = FailureCode::kPermissionDenied,
     .lockHeld = true},
    {.error = Row(ERROR_LOCK_VIOLATION), .code = FailureCode::kPermissionDenied, .lockHeld = true},
    {.error = Row(ERROR_WRITE_PROTECT), .code = FailureCode::kPermissionDenied},
    {.error = Row(ERROR_TOO_MANY_OPEN_FILES), .code = FailureCode::kTooManyFiles},
    {.error = Row(ERROR_NOT_ENOUGH_MEMORY)},
    {.error = Row(ERROR_OUTOFMEMORY)},
    {.error = Row(ERROR_NOT_READY), .code = FailureCode::kDiskNotReady},
    {.error = Row(ERROR_INVALID_DRIVE), .code = FailureCode::kDeviceUnavailable},
    {.error = Row(ERROR_BAD_UNIT), .code = FailureCode::kDeviceUnavailable},
    {.error = Row(ERROR_DEV_NOT_EXIST), .code = FailureCode::kDeviceUnavailable},
    {.error = Row(ERROR_INVALID_NAME), .code = FailureCode::kBadFileName, .meansAbsent = true},
    {.error = Row(ERROR_BAD_PATHNAME), .code = FailureCode::kBadFileName, .meansAbsent = true},
    {.error = Row(ERROR_FILENAME_EXCED_RANGE),
     .code = FailureCode::kBadFileName,
     .meansAbsent = true},
    {.error = Row(ERROR_WRITE_FAULT), .code = FailureCode::kDeviceFault},
    {.error = Row(ERROR_READ_FAULT), .code = FailureCode::kDeviceIoError},
    {.error = Row(ERROR_CRC), .code = FailureCode::kDeviceIoError},
    {.error = Row(ERROR_SECTOR_NOT_FOUND), .code = FailureCode::kDeviceIoError},
    {.error = Row(ERROR_GEN_FAILURE), .code = FailureCode::kDeviceIoError},
    {.error = Row(ERROR_IO_DEVICE), .code = FailureCode::kDeviceIoError},
    {.error = Row(ERROR_NOT_DOS_DISK), .code = FailureCode::kDiskMediaError},
    {.error = Row(ERROR_UNRECOGNIZED_MEDIA), .code = FailureCode::kDiskMediaError},
    {.error = Row(ERROR_DISK_FULL),
     .code = FailureCode::kDiskFull,
     .opening = FailureCode::kTooManyFiles,
     .noRoom = true},
    {.error = Row(ERROR_HANDLE_DISK_FULL),
     .code = FailureCode::kDiskFull,
     .opening = FailureCode::kTooManyFiles,
     .noRoom = true},
};

}  // namespace

// The span borrows an array of static storage duration, so it stays valid for the whole run and
// the caller frees nothing. Its length comes from the array itself: a new row needs no count
// changed.
std::span<const HostErrorRow> HostErrorTable() { return kErrorTable; }

}  // namespace galdern
