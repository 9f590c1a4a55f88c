#include "host/win32_host.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/code_page.h"
#include "base/dos_names.h"
#include "host/console_utf8.h"
#include "host/host_errors.h"
#include "host/patience.h"
#include "host/system.h"

namespace galdern {
namespace {

// A name of the BBS's files, code page 437 text, as the wide calls take it: each byte as its
// character through the one code page table, so that a folder means the same on every machine,
// whatever its ANSI code page. A control byte stays itself, for the system to refuse.
std::wstring WideName(std::string_view cp437) {
  std::wstring wide;
  wide.reserve(cp437.size());
  for (char c : cp437) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Every character of the code page is in the Basic Multilingual Plane: one UTF-16 unit.
    wide += static_cast<wchar_t>(byte < 0x80 ? byte : code_page::CharacterOf(byte));
  }
  return wide;
}

// What the system says or names, in UTF-8: the form every line for the sysop is written in.
std::string Utf8Of(std::wstring_view wide) {
  if (wide.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

std::wstring WideOf(std::string_view utf8) {
  if (utf8.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// The system's own words for an error, without the line end and full stop it ends them with.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::string message = length ? Utf8Of({text, length}) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

[[noreturn]] void RaiseHostError(DWORD error, HostAccess access, SourceLocation where,
                                 const std::string& path) {
  RaiseFailure(FailureForHostError(static_cast<int>(error), access), where,
               {path, SystemMessage(error)});
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

FileKind KindOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return FileKind::kRegular;
    case FILE_TYPE_PIPE:
      return FileKind::kFifo;
    default:
      return FileKind::kDevice;
  }
}

// Handles of the report files written in this run, kept past the files' close so that the end
// of the run flushes each of them without opening it by name again.
class SyncList {
 public:
  SyncList() = default;
  SyncList(const SyncList&) = delete;
  SyncList& operator=(const SyncList&) = delete;
  ~SyncList() { CloseAll(); }

  // False, with the error set, when the handle cannot be kept.
  bool Keep(HANDLE handle, const std::string& path) {
    HANDLE process = GetCurrentProcess();
    HANDLE copy;
    if (!DuplicateHandle(process, handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      return false;
    }
    kept_.push_back({copy, path});
    return true;
  }

  void SyncAll(SourceLocation where) {
    for (const Kept& kept : kept_) {
      if (!FlushFileBuffers(kept.handle)) {
        DWORD error = GetLastError();
        std::string path = kept.path;
        CloseAll();
        RaiseHostError(error, HostAccess::kFinish, where, path);
      }
    }
    CloseAll();
  }

 private:
  void CloseAll() {
    for (const Kept& kept : kept_) CloseHandle(kept.handle);
    kept_.clear();
  }

  struct Kept {
    HANDLE handle;
    std::string path;  // the report it was kept from, for the diagnostic
  };
  std::vector<Kept> kept_;
};

// A sharing violation cannot be waited for: the open is tried again every few milliseconds
// until attempt returns true or the patience has passed; returns its last answer.
template <typename Attempt>
bool WaitForLock(std::chrono::milliseconds patience, Attempt attempt) {
  Deadline deadline(patience);
  while (!attempt()) {
    if (deadline.Passed()) return false;
    // Sleep rather than the thread library's wait, whose timer needs Windows Vista.
    Sleep(static_cast<DWORD>(kLockRetryInterval.count()));
  }
  return true;
}

class Win32File final : public File {
 public:
  // written: where the handle goes for the end-of-run flush, for a report file.
  Win32File(HANDLE handle, std::string path, const BY_HANDLE_FILE_INFORMATION& info,
            SyncList* written, const Patience& patience, ReadFileCall read)
      : handle_(handle), written_(written), patience_(patience.lock), read_(read) {
    found_.hostName = std::move(path);
    found_.present = true;
    found_.identity = IdentityOf(info);
    found_.kind = KindOf(handle, info);
  }
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  std::uint64_t Size(SourceLocation where) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) {
      RaiseHostError(GetLastError(), HostAccess::kRead, where, found_.hostName);
    }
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
      DWORD error = ERROR_SUCCESS;
      // Another program's lock of a part of the file (a node writing a caller's record) refuses
      // the read: it is waited for as a file held without sharing is.
      bool free = WaitForLock(patience_, [&] {
        error =
            read_(handle_, into.data() + done, wanted, &got, &at) ? ERROR_SUCCESS : GetLastError();
        return error != ERROR_LOCK_VIOLATION;
      });
      if (!free) {
        RaiseFailure(FailureForHostError(ERROR_LOCK_VIOLATION, HostAccess::kRead), where,
                     {found_.hostName, "locked by another program for " + DescribeWait(patience_)});
      }
      if (error == ERROR_HANDLE_EOF) break;
      if (error != ERROR_SUCCESS) RaiseHostError(error, HostAccess::kRead, where, found_.hostName);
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
        if (IsNoRoomError(static_cast<int>(error))) break;
        RaiseHostError(error, HostAccess::kWrite, where, found_.hostName);
      }
      if (put == 0) break;
      done += put;
    }
    return done;
  }

  void Truncate(SourceLocation where) override {
    if (!IsDiskFile()) return;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
      RaiseHostError(GetLastError(), HostAccess::kWrite, where, found_.hostName);
    }
  }

  void Close(SourceLocation where) override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    bool kept = !written_ || !IsDiskFile() || written_->Keep(handle, found_.hostName);
    DWORD keepError = GetLastError();
    if (!CloseHandle(handle))
      RaiseHostError(GetLastError(), HostAccess::kFinish, where, found_.hostName);
    if (!kept) RaiseHostError(keepError, HostAccess::kFinish, where, found_.hostName);
  }

  const Found& found() const override { return found_; }
  std::string NoRoomWords() const override { return "no room left on the disk"; }

 private:
  HANDLE handle_;
  Found found_;  // a device or a pipe has no length and needs no flush
  SyncList* written_;
  std::chrono::milliseconds patience_;
  ReadFileCall read_;
};

// Why a name cannot be handed to the system, or nothing when it can: every method asks this
// first, as the POSIX host does.
std::optional<std::pair<FailureCode, std::string_view>> NameFault(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return {{FailureCode::kBadFileName, "a name with a 0 byte"}};
  }
  if (dos_names::HasDrive(path)) {
    const wchar_t root[] = {static_cast<wchar_t>(path[0]), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
      return {{FailureCode::kDeviceUnavailable, "no such drive"}};
    }
  }
  return std::nullopt;
}

bool IsLocked(DWORD error) { return LockHeldByAnother(static_cast<int>(error)); }

struct OpenRequest {
  DWORD access;
  DWORD disposition;
  HostAccess kind;         // kOpenInput or kOpenOutput
  SyncList* written;       // a report file, to be flushed at the end of the run
  bool ifPresent = false;  // a name that leads to no file gives no file, not a failure
};

// Names are handed to the system's wide calls, decoded from code page 437: its own rules apply.
// Sharing with writers lets a second channel on the same file reach the identity check ("File
// already open"); a program that holds the file without sharing still refuses us.
std::unique_ptr<File> Open(std::string_view name, const OpenRequest& request, SourceLocation where,
                           const Patience& patience, ReadFileCall read) {
  if (auto fault = NameFault(std::string(name))) {
    RaiseFailure(fault->first, where, {std::string(name), std::string(fault->second)});
  }
  const std::wstring wide = WideName(name);
  const std::string path = Utf8Of(wide);  // the name opened, as the system spells it
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  WaitForLock(patience.lock, [&] {
    handle = CreateFileW(wide.c_str(), request.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         request.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = GetLastError();
    return handle != INVALID_HANDLE_VALUE || !IsLocked(error);
  });
  if (handle == INVALID_HANDLE_VALUE && request.ifPresent && error == ERROR_FILE_NOT_FOUND) {
    return nullptr;
  }
  // Held without sharing all the while: said as every other host says a lock held too long.
  if (handle == INVALID_HANDLE_VALUE && IsLocked(error)) {
    RaiseFailure(FailureForHostError(static_cast<int>(error), request.kind), where,
                 {path, LockedWords({}, patience.lock)});
  }
  if (handle == INVALID_HANDLE_VALUE) RaiseHostError(error, request.kind, where, path);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    error = GetLastError();
    CloseHandle(handle);
    RaiseHostError(error, request.kind, where, path);
  }
  // The inputs are data files, not a device or a pipe.
  if (request.kind == HostAccess::kOpenInput && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    RaiseHostError(ERROR_ACCESS_DENIED, request.kind, where, path);
  }
  return std::make_unique<Win32File>(handle, path, info, request.written, patience, read);
}

bool IsConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

void WriteAll(HANDLE out, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
        put == 0) {
      return;
    }
    bytes.remove_prefix(put);
  }
}

// UTF-8 text for a standard handle. A console gets its characters (WriteConsoleW), which read
// right whatever its code page; a file or a pipe gets the UTF-8 bytes, as a POSIX host writes
// them, so that a log reads the same in Notepad, with type and on Linux.
void ShowUtf8(DWORD which, std::string_view utf8) {
  HANDLE out = GetStdHandle(which);
  DWORD mode;
  if (!GetConsoleMode(out, &mode)) return WriteAll(out, utf8);
  std::wstring wide = WideOf(utf8);
  for (std::wstring_view rest = wide; !rest.empty();) {
    DWORD put = 0;
    if (!WriteConsoleW(out, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr) ||
        put == 0) {
      return;
    }
    rest.remove_prefix(put);
  }
}

class Win32Files final : public Files {
 public:
  Win32Files(const Patience& patience, ReadFileCall read) : patience_(patience), read_(read) {}

  std::unique_ptr<File> Open(std::string_view name, Access access, SourceLocation where) override {
    if (access == Access::kWrite) {
      return galdern::Open(name, {GENERIC_WRITE, OPEN_ALWAYS, HostAccess::kOpenOutput, &written_},
                           where, patience_, read_);
    }
    return galdern::Open(name,
                         {GENERIC_READ, OPEN_EXISTING, HostAccess::kOpenInput, nullptr,
                          access == Access::kReadIfPresent},
                         where, patience_, read_);
  }

  Found Look(std::string_view name, Access access, SourceLocation where) override {
    switch (access) {
      case Access::kRead:
      case Access::kReadIfPresent:
        return LookForReading(name, where);
      case Access::kWrite:
        return LookForWriting(name, where);
      case Access::kWay:
        break;
    }
    // Windows names ignore letter case: a name matches one file at most.
    return {};
  }

  // Windows flushes file by file.
  void SyncToDisk(SourceLocation where) override { written_.SyncAll(where); }

  std::string WorkingDirectory() override {
    DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring name(length, L'\0');
    if (length == 0 || GetCurrentDirectoryW(length, name.data()) != length - 1) return ".";
    name.resize(length - 1);
    return Utf8Of(name);
  }

  bool OpensDriveNames() const override { return true; }

 private:
  Found LookForReading(std::string_view name, SourceLocation where) {
    Found found;
    found.hostName = name;
    if (auto fault = NameFault(std::string(name))) {
      found.reason = fault->second;
      return found;
    }
    const std::wstring wide = WideName(name);
    found.hostName = Utf8Of(wide);
    // Read only, deny none: others may hold the file open for any access.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      // Held by the BBS for a moment: present, and the scan's open waits for it.
      if (IsLocked(error)) {
        found.present = found.readable = true;
        return found;
      }
      if (!MeansAbsent(static_cast<int>(error))) {
        RaiseHostError(error, HostAccess::kOpenInput, where, found.hostName);
      }
      found.reason = SystemMessage(error);
      return found;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info)) {
      found.identity = IdentityOf(info);
      found.kind = KindOf(handle, info);
    }
    CloseHandle(handle);
    found.present = found.readable = true;
    return found;
  }

  Found LookForWriting(std::string_view name, SourceLocation where) {
    if (auto fault = NameFault(std::string(name))) {
      RaiseFailure(fault->first, where, {std::string(name), std::string(fault->second)});
    }
    const std::wstring wide = WideName(name);
    Found found;
    found.hostName = Utf8Of(wide);
    const std::string& path = found.hostName;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND)
        RaiseHostError(error, HostAccess::kOpenOutput, where, path);
      return found;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      RaiseHostError(ERROR_ACCESS_DENIED, HostAccess::kOpenOutput, where, path);
    }
    // The night's access, sharing everything so that no other program is refused meanwhile,
    // and closed at once: nothing is written. A program that holds the file without sharing
    // refuses it now as it would refuse the night.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    if (handle == INVALID_HANDLE_VALUE && IsLocked(error)) {
      RaiseFailure(FailureForHostError(static_cast<int>(error), HostAccess::kOpenOutput), where,
                   {path, LockedNowWords({}, patience_.lock)});
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
    if (handle != INVALID_HANDLE_VALUE && !known) error = GetLastError();
    if (known) found.kind = KindOf(handle, info);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!known) RaiseHostError(error, HostAccess::kOpenOutput, where, path);
    found.present = true;
    found.identity = IdentityOf(info);
    return found;
  }

  Patience patience_;
  ReadFileCall read_;
  SyncList written_;
};

class Win32Console final : public Console {
 public:
  // The bell rings a console only: a log or a pipe gets the line without it, as on POSIX.
  void Write(std::string_view bytes) override {
    ShowUtf8(STD_OUTPUT_HANDLE, ConsoleUtf8(bytes, IsConsole(STD_OUTPUT_HANDLE)));
  }

  void WriteText(std::string_view bytes) override {
    ShowUtf8(STD_OUTPUT_HANDLE, ConsoleTextUtf8(bytes));
  }

  // No byte of the line acts: the BBS's texts as their code page characters, the system's
  // names and words as it spelled them.
  // Windows keeps no priorities in a standard error.
  void WriteDiagnostic(const Diagnostic& line, Severity) override {
    ShowUtf8(STD_ERROR_HANDLE, DiagnosticUtf8(line) + "\r\n");
  }

  bool IsInteractive() override {
    return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE);
  }

  void WaitForKey() override {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    Sleep(150);
    FlushConsoleInputBuffer(in);
    for (;;) {
      INPUT_RECORD record;
      DWORD read = 0;
      if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0) return;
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

std::unique_ptr<Files> MakeWin32Files(const Patience& patience, ReadFileCall read) {
  return std::make_unique<Win32Files>(patience, read);
}

System MakeSystem() {
  System system;
  system.console = std::make_unique<Win32Console>();
  system.files = MakeSystemFiles();
  return system;
}

std::unique_ptr<Files> MakeSystemFiles() { return MakeWin32Files(Patience{}, ReadFile); }

void WriteLastResort(std::string_view toOutput, std::string_view toError) noexcept {
  WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), toOutput);
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), toError);
}

}  // namespace galdern
