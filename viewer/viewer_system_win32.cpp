#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/preview.h"
#include "viewer/viewer_system.h"

namespace galdern::preview {
namespace {

std::wstring WideOf(std::string_view utf8) {
  int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Utf8Of(std::wstring_view wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace

std::FILE* OpenForReading(const std::string& name) { return _wfopen(WideOf(name).c_str(), L"rb"); }

void CheckWritten(std::FILE* to) {
  if (std::fflush(to) != 0 || std::ferror(to)) {
    throw std::runtime_error(std::string("standard output: ") + std::strerror(errno));
  }
}

void WriteUtf8(std::FILE* to, std::string_view utf8) {
  HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(to)));
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode) || utf8.empty()) {
    std::fwrite(utf8.data(), 1, utf8.size(), to);
    CheckWritten(to);
    return;
  }
  std::fflush(to);
  // The console acts on the bold, blink and clear-screen sequences once asked to (Windows 10 and
  // later), and is given back the mode it had; one that refuses gets the text without them.
  bool escapes =
      SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  std::string shown = escapes ? std::string(utf8) : WithoutEscapes(utf8);
  struct RestoreMode {
    HANDLE out;
    DWORD mode;
    bool changed;
    ~RestoreMode() {
      if (changed) SetConsoleMode(out, mode);
    }
  } restore{out, mode, escapes};
  std::wstring wide = WideOf(shown);
  // A console takes a limited piece per call.
  constexpr DWORD kPiece = 8192;
  for (std::size_t done = 0; done < wide.size();) {
    DWORD put = 0;
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, kPiece));
    if (!WriteConsoleW(out, wide.data() + done, wanted, &put, nullptr) || put == 0) {
      throw std::runtime_error("standard output: the console took no more");
    }
    done += put;
  }
}

}  // namespace galdern::preview

// The wide command line: main's narrow one has passed through the ANSI code page, which turns a
// name it cannot hold into another name (AÑO into ANO) or into question marks.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(galdern::preview::Utf8Of(argv[i]));
  return ViewerMain(words);
}
