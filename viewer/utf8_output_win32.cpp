#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "viewer/preview.h"
#include "viewer/utf8_output.h"

namespace galdern::preview {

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
  int length =
      MultiByteToWideChar(CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()), wide.data(),
                      length);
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
