#include "host/host_errors.h"

namespace galdern {
namespace {

const HostErrorRow* FindHostError(int error) {
  for (const HostErrorRow& row : HostErrorTable()) {
    if (row.error == error) return &row;
  }
  return nullptr;
}

FailureCode FailureOfRow(const HostErrorRow* row, HostAccess access) {
  // An error without a row: any other refusal of an open, and a device's fault once a file is
  // open.
  if (row == nullptr) {
    bool opening = access == HostAccess::kOpenInput || access == HostAccess::kOpenOutput;
    return opening ? OtherRefusal(access) : FailureCode::kDeviceIoError;
  }
  switch (access) {
    case HostAccess::kOpenInput:
      if (row->openingInput) return *row->openingInput;
      if (row->opening) return *row->opening;
      break;
    case HostAccess::kOpenOutput:
      if (row->opening) return *row->opening;
      break;
    case HostAccess::kFinish:
      if (row->finishing) return *row->finishing;
      break;
    case HostAccess::kRead:
    case HostAccess::kWrite:
      break;
  }
  return row->code.value_or(OtherRefusal(access));
}

}  // namespace

FailureCode OtherRefusal(HostAccess access) {
  switch (access) {
    case HostAccess::kOpenInput:
      return FailureCode::kPathFileAccessError;
    case HostAccess::kOpenOutput:
      return FailureCode::kTooManyFiles;
    default:
      return FailureCode::kUnprintableError;
  }
}

FailureCode FailureForHostError(int error, HostAccess access) {
  return FailureOfRow(FindHostError(error), access);
}

bool MeansAbsent(int error) {
  const HostErrorRow* row = FindHostError(error);
  return row != nullptr && row->meansAbsent;
}

bool IsNoRoomError(int error) {
  const HostErrorRow* row = FindHostError(error);
  return row != nullptr && row->noRoom;
}

bool LockHeldByAnother(int error) {
  const HostErrorRow* row = FindHostError(error);
  return row != nullptr && row->lockHeld;
}

}  // namespace galdern
