// The one table per platform that turns the host's error numbers (errno on POSIX, GetLastError
// on Windows) into failure codes.
#pragma once

#include "base/failure.h"

namespace galdern {

// What was being done when the error came: the same error means different things when
// opening a file (no room for a new directory entry) and when writing it (a full disk).
enum class HostAccess { kOpenInput, kOpenOutput, kRead, kWrite, kFinish };

FailureCode FailureForHostError(int error, HostAccess access);

// Whether the error says the disk took no more: no room, a quota, the file-size limit. A write
// that meets it is a short write, which the channel reports as "Disk full".
bool IsNoRoomError(int error);

// What the tables of both platforms share: no room is "Too many files" when opening (no
// directory entry) and "Disk full" otherwise; an error without a row of its own is a refusal of
// the input files, "Too many files" for a report, and a device error once a file is open.
FailureCode NoRoomFailure(HostAccess access);
FailureCode UnlistedFailure(HostAccess access);

}  // namespace galdern
