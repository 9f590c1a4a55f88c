#include <windows.h>

#include <algorithm>
#include <string>

#include "host/host.h"
#include "host/host_errors.h"

namespace galdern {
namespace {

[[noreturn]] void RaiseHostError(DWORD error, HostAccess access, SourceLocation where) {
  RaiseFailure(FailureForHostError(static_cast<int>(error), access), where);
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

class Win32File final : public File {
 public:
  Win32File(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info)
      : handle_(handle),
        identity_{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow} {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  std::uint64_t Size(SourceLocation where) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) RaiseHostError(GetLastError(), HostAccess::kRead, where);
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  std::size_t ReadAt(std::uint64_t offset, std::span<char> into, SourceLocation where) override {
    std::size_t done = 0;
    while (done < into.size()) {
      OVERLAPPED at = {};
      std::uint64_t position = offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      DWORD got = 0;
      DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size() - done, 1u << 30));
      if (!ReadFile(handle_, into.data() + done, wanted, &got, &at)) {
        DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        RaiseHostError(error, HostAccess::kRead, where);
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  std::size_t Write(std::span<const char> bytes, SourceLocation where) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD put = 0;
      DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      if (!WriteFile(handle_, bytes.data() + done, wanted, &put, nullptr)) {
        DWORD error = GetLastError();
        if (IsDiskFull(error)) break;
        RaiseHostError(error, HostAccess::kWrite, where);
      }
      if (put == 0) break;
      done += put;
    }
    return done;
  }

  void EndHere(SourceLocation where) override {
    // A device or a pipe has no end to set.
    if (GetFileType(handle_) != FILE_TYPE_DISK) return;
    LARGE_INTEGER none = {};
    LARGE_INTEGER position;
    LARGE_INTEGER size;
    if (!SetFilePointerEx(handle_, none, &position, FILE_CURRENT) ||
        !GetFileSizeEx(handle_, &size) ||
        (size.QuadPart > position.QuadPart && !SetEndOfFile(handle_))) {
      RaiseHostError(GetLastError(), HostAccess::kWrite, where);
    }
  }

  void Close(SourceLocation where) override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) RaiseHostError(GetLastError(), HostAccess::kFinish, where);
  }

  FileIdentity Identity() const override { return identity_; }

 private:
  HANDLE handle_;
  FileIdentity identity_;
};

// A name that starts with a drive letter of no drive.
bool NamesMissingDrive(const std::string& path) {
  bool letter = path.size() >= 2 && path[1] == ':' &&
                ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (!letter) return false;
  const char root[] = {path[0], ':', '\\', '\0'};
  return GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR;
}

// Names are handed to the system as stored, in the ANSI code page: its own rules apply.
std::unique_ptr<File> Open(std::string_view name, DWORD access, DWORD share, DWORD disposition,
                           HostAccess kind, SourceLocation where) {
  std::string path(name);
  if (path.find('\0') != std::string::npos) RaiseFailure(FailureCode::kBadFileName, where);
  if (NamesMissingDrive(path)) RaiseFailure(FailureCode::kDeviceUnavailable, where);
  HANDLE handle = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseHostError(GetLastError(), kind, where);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    DWORD error = GetLastError();
    CloseHandle(handle);
    RaiseHostError(error, kind, where);
  }
  return std::make_unique<Win32File>(handle, info);
}

bool IsConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

class Win32Host final : public Host {
 public:
  std::unique_ptr<File> OpenForReading(std::string_view name, SourceLocation where) override {
    return Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                HostAccess::kOpenInput, where);
  }

  std::unique_ptr<File> OpenOrCreateForReading(std::string_view name,
                                               SourceLocation where) override {
    return Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                HostAccess::kOpenInput, where);
  }

  std::unique_ptr<File> OpenForWriting(std::string_view name, SourceLocation where) override {
    // Sharing with writers lets a second channel on the same file reach the identity check
    // ("File already open"); a program that holds the file without sharing still refuses us.
    return Open(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                HostAccess::kOpenOutput, where);
  }

  // Windows flushes file by file.
  void SyncToDisk(std::span<const std::string> names, SourceLocation where) override {
    for (const std::string& name : names) {
      HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE)
        RaiseHostError(GetLastError(), HostAccess::kFinish, where);
      BOOL flushed = FlushFileBuffers(handle);
      DWORD error = GetLastError();
      CloseHandle(handle);
      if (!flushed) RaiseHostError(error, HostAccess::kFinish, where);
    }
  }

  bool CanRead(std::string_view name) override {
    std::string path(name);
    if (NamesMissingDrive(path)) return false;
    // Read only, deny none: others may hold the file open for any access.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
  }

  void WriteConsole(std::string_view bytes) override {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
      DWORD put = 0;
      if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
          put == 0) {
        return;
      }
      bytes.remove_prefix(put);
    }
  }

  bool ConsoleIsInteractive() override {
    return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE);
  }

  void WaitForKey() override {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    Sleep(150);
    FlushConsoleInputBuffer(in);
    for (;;) {
      INPUT_RECORD record;
      DWORD read = 0;
      if (!ReadConsoleInputA(in, &record, 1, &read) || read == 0) return;
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
  }

  Date Today() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Date{now.wYear, now.wMonth, now.wDay};
  }
};

}  // namespace

std::unique_ptr<Host> MakeSystemHost() { return std::make_unique<Win32Host>(); }

}  // namespace galdern
