/*
 * Turns a Windows error code, together with the access that met it, into the failure the run
 * reports. The two disk-full codes are settled first, because their failure depends on the access.
 * The table then gives one failure per code, whatever the access was. A code found in neither goes
 * to UnlistedFailure, which gets the access alone.
 */
#include <windows.h>

#include <initializer_list>

#include "host/host_errors.h"

namespace galdern {
namespace {

struct ErrorRow {
  DWORD error;
  FailureCode code;
};

// No room on the disk depends on the access; see below.
constexpr std::initializer_list<ErrorRow> kErrorTable = {
    {ERROR_FILE_NOT_FOUND, FailureCode::kPathNotFound},
    {ERROR_PATH_NOT_FOUND, FailureCode::kPathNotFound},
    {ERROR_BAD_NETPATH, FailureCode::kPathNotFound},
    {ERROR_DIRECTORY, FailureCode::kPathNotFound},
    {ERROR_ACCESS_DENIED, FailureCode::kPathFileAccessError},
    {ERROR_SHARING_VIOLATION, FailureCode::kPermissionDenied},
    {ERROR_LOCK_VIOLATION, FailureCode::kPermissionDenied},
    {ERROR_WRITE_PROTECT, FailureCode::kPermissionDenied},
    {ERROR_TOO_MANY_OPEN_FILES, FailureCode::kTooManyFiles},
    {ERROR_NOT_ENOUGH_MEMORY, FailureCode::kInsufficientMemory},
    {ERROR_OUTOFMEMORY, FailureCode::kInsufficientMemory},
    {ERROR_NOT_READY, FailureCode::kDiskNotReady},
    {ERROR_INVALID_DRIVE, FailureCode::kDeviceUnavailable},
    {ERROR_BAD_UNIT, FailureCode::kDeviceUnavailable},
    {ERROR_DEV_NOT_EXIST, FailureCode::kDeviceUnavailable},
    {ERROR_INVALID_NAME, FailureCode::kBadFileName},
    {ERROR_BAD_PATHNAME, FailureCode::kBadFileName},
    {ERROR_FILENAME_EXCED_RANGE, FailureCode::kBadFileName},
    {ERROR_WRITE_FAULT, FailureCode::kDeviceFault},
    {ERROR_READ_FAULT, FailureCode::kDeviceIoError},
    {ERROR_CRC, FailureCode::kDeviceIoError},
    {ERROR_SECTOR_NOT_FOUND, FailureCode::kDeviceIoError},
    {ERROR_GEN_FAILURE, FailureCode::kDeviceIoError},
    {ERROR_IO_DEVICE, FailureCode::kDeviceIoError},
    {ERROR_NOT_DOS_DISK, FailureCode::kDiskMediaError},
    {ERROR_UNRECOGNIZED_MEDIA, FailureCode::kDiskMediaError},
};

}  // namespace

// Win32File::Write asks this too: on true it stops and returns the bytes written so far instead of
// raising.
bool IsNoRoomError(int error) {
  auto code = static_cast<DWORD>(error);
  return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
}

FailureCode FailureForHostError(int error, HostAccess access) {
  auto code = static_cast<DWORD>(error);
  // Must come before the table, which has no row for these codes: without it a full disk would
  // fall through to UnlistedFailure.
  if (IsNoRoomError(error)) return NoRoomFailure(access);
  for (const ErrorRow& row : kErrorTable) {
    // The first match wins, so a second row for the same code would never be reached.
    if (row.error == code) return row.code;
  }
  return UnlistedFailure(access);
}

}  // namespace galdern
