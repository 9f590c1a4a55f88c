/*
 * Converts text between UTF-8 and code page 437, going through UTF-16 on Windows and iconv
 * elsewhere. The platform is chosen at compile time; each branch supplies a Convert that takes the
 * target before the source, and constants of the type it expects, so the two public functions are
 * written once.
 */
#include "code_page.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <stdexcept>

namespace galdern::code_page {
namespace {

#ifdef _WIN32
// The system's own converters, through UTF-16.
std::string Convert(UINT to, UINT from, std::string_view text) {
  // Windows reports a zero-length input as an error, and a zero count is treated below as a failed
  // conversion.
  if (text.empty()) return {};
  int wide = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), utf16.data(), wide);
  BOOL lossy = FALSE;
  // Windows rejects this flag when the target is UTF-8, so it is passed only for code page 437.
  BOOL* lossyFlag = to == CP_UTF8 ? nullptr : &lossy;
  int bytes = WideCharToMultiByte(to, 0, utf16.data(), wide, nullptr, 0, nullptr, lossyFlag);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(to, 0, utf16.data(), wide, out.data(), bytes, nullptr, lossyFlag);
  if (wide == 0 || lossy) throw std::runtime_error("cannot convert: " + std::string(text));
  return out;
}
constexpr UINT kCp437 = 437;
constexpr UINT kUtf8 = CP_UTF8;
#else
std::string Convert(const char* to, const char* from, std::string_view text) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: no CP437");
  std::string in(text);
  // Four bytes for each input byte leave ample room: a code page 437 character needs at most three
  // in UTF-8.
  std::string out(4 * in.size(), '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) {
    throw std::runtime_error(std::string("cannot convert to ") + to + ": " + std::string(text));
  }
  // iconv lowered outLeft as it wrote: a two-byte ñ gets 8 bytes, uses one and leaves 7, so one
  // remains.
  out.resize(out.size() - outLeft);
  return out;
}
constexpr const char* kCp437 = "CP437";
constexpr const char* kUtf8 = "UTF-8";
#endif

}  // namespace

std::string ToCp437(std::string_view utf8) { return Convert(kCp437, kUtf8, utf8); }

std::string FromCp437(std::string_view cp437) { return Convert(kUtf8, kCp437, cp437); }

}  // namespace galdern::code_page
