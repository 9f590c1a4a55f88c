/*
 * Chooses a failure code from what was being done when the error came, without seeing the error
 * number.
 */
#include "host/host_errors.h"

namespace galdern {

FailureCode NoRoomFailure(HostAccess access) {
  bool opening = access == HostAccess::kOpenInput || access == HostAccess::kOpenOutput;
  return opening ? FailureCode::kTooManyFiles : FailureCode::kDiskFull;
}

FailureCode UnlistedFailure(HostAccess access) {
  switch (access) {
    case HostAccess::kOpenInput:
      return FailureCode::kPathFileAccessError;
    case HostAccess::kOpenOutput:
      return FailureCode::kTooManyFiles;
    // kRead, kWrite and kFinish end here.
    default:
      return FailureCode::kDeviceIoError;
  }
}

}  // namespace galdern
