// The one table per platform that says what the host's error numbers (errno on POSIX,
// GetLastError on Windows) mean: the failure code of each access, whether the presence probe
// takes it for a file that is not there, whether it is a disk that took no more, and whether a
// lock call meant another program's lock.
#pragma once

#include <optional>
#include <span>

#include "base/failure.h"

namespace galdern {

// What was being done when the error came: the same error means different things when
// opening a file (no room for a new directory entry) and when writing it (a full disk).
enum class HostAccess { kOpenInput, kOpenOutput, kRead, kWrite, kFinish };

// A row of a platform's table: the failure of every access, unless a column of one access says
// otherwise. No code is "any other refusal" of the access: the input files' "Path/File access
// error", a report's "Too many files", and once a file is open "Unprintable error", which no
// failure of the disk gives.
struct HostErrorRow {
  int error;
  std::optional<FailureCode> code = std::nullopt;
  std::optional<FailureCode> opening = std::nullopt;  // opening any file, where it differs
  std::optional<FailureCode> openingInput =
      std::nullopt;  // opening Config.Ra or the user file, where it differs
  std::optional<FailureCode> finishing = std::nullopt;  // putting the written files on the disk
  bool meansAbsent = false;  // to the presence probe: no file we may read is there
  bool noRoom = false;       // a write it stops took what the disk had room for
  bool lockHeld = false;     // from a lock call: another program's lock refuses ours
};

FailureCode FailureForHostError(int error, HostAccess access);

// "Any other refusal" of the access, as a row without a code of it says.
FailureCode OtherRefusal(HostAccess access);

// Whether an open that failed so says that the name leads to no file we may read. Every other
// error means the system could not tell.
bool MeansAbsent(int error);

// Whether the error says the disk took no more: no room, a quota, the file-size limit. A write
// that meets it is a short write, which the channel reports as "Disk full".
bool IsNoRoomError(int error);

// Whether a lock call's error says that another program holds a lock that refuses ours.
bool LockHeldByAnother(int error);

// The platform's table, in its own file.
std::span<const HostErrorRow> HostErrorTable();

}  // namespace galdern
