// The files of a Windows system, with its patience and its read call parameters, so that its
// tests need not wait ten seconds for a lock, and can meet a byte-range lock that Wine does not
// enforce.
#pragma once

#include <windows.h>

#include <memory>

#include "host/files.h"
#include "host/patience.h"

namespace galdern {

using ReadFileCall = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);

std::unique_ptr<Files> MakeWin32Files(const Patience& patience, ReadFileCall read);

}  // namespace galdern
