#include "host/posix_console.h"

#include <iconv.h>

#include <array>

namespace galdern {
namespace {

// The pictures of bytes 0x00 to 0x1F, which a converter maps to control characters instead.
constexpr std::array<std::string_view, 32> kControlPictures = {
    " ",      "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC"};
constexpr std::string_view kHousePicture = "\u2302";  // 0x7F

// UTF-8 of the code page's upper half, 0x80 to 0xFE, converted once by the system's iconv.
class UpperHalf {
 public:
  UpperHalf() {
    iconv_t converter = iconv_open("UTF-8", "CP437");
    for (int code = 0x80; code <= 0xFE; ++code) {
      std::string& utf8 = table_[static_cast<std::size_t>(code - 0x80)];
      char in = static_cast<char>(code);
      char out[8];
      char* inPtr = &in;
      char* outPtr = out;
      std::size_t inLeft = 1;
      std::size_t outLeft = sizeof out;
      bool converted =
          converter != reinterpret_cast<iconv_t>(-1) &&
          iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
      // Without the system's converter a byte shows as '?' rather than as broken UTF-8.
      utf8 = converted ? std::string(out, sizeof out - outLeft) : "?";
    }
    if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
  }
  std::string_view operator[](unsigned char code) const { return table_[code - 0x80u]; }

 private:
  std::array<std::string, 0x7F> table_;
};

}  // namespace

std::string ConsoleUtf8(std::string_view bytes, bool terminal) {
  static const UpperHalf upper;
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char code = static_cast<unsigned char>(bytes[i]);
    if (code == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      utf8 += "\r\n";
      ++i;
    } else if (code == 0x07) {
      if (terminal) utf8 += '\a';
    } else if (code < 0x20) {
      utf8 += kControlPictures[code];
    } else if (code < 0x7F) {
      utf8 += static_cast<char>(code);
    } else if (code == 0x7F) {
      utf8 += kHousePicture;
    } else if (code != 0xFF) {
      utf8 += upper[code];
    }
  }
  return utf8;
}

}  // namespace galdern
