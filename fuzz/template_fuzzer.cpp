// Formatted writes on any template and items: no crash, no undefined behaviour; for templates
// of the program's own shapes, the rendered width is the field width unless the number
// overflows, and then the "%" or scientific form.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "output/field_template.h"

namespace {

using galdern::fuzz::Check;

using namespace galdern;

// Reads four bytes, lowest first: FE FF FF FF gives -2. The top byte is widened as unsigned,
// because shifting it by 24 as an int could run into the sign bit.
std::int32_t Int32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

// Counts the minus sign as a character. The value is widened before it is negated because
// -2147483648 has no positive 32-bit counterpart; it counts as 11.
std::size_t Digits(std::int32_t v) {
  std::int64_t magnitude = v < 0 ? -static_cast<std::int64_t>(v) : v;
  return std::to_string(magnitude).size() + (v < 0 ? 1 : 0);
}

void CheckOwnShapes(std::int32_t value, std::string_view text) {
  for (int width : {5, 6}) {
    std::string field(static_cast<std::size_t>(width), '#');
    std::string rendered = RenderFormatted("\xB3" + field + "\xB3", std::vector<PrintItem>{value});
    std::size_t length = Digits(value);
    // For width 5, 12345 takes 5 characters, 123456 takes 7 with its "%", and a number of 10
    // characters takes the scientific form's 10.
    std::size_t expected = length <= static_cast<std::size_t>(width)       ? width
                           : length <= static_cast<std::size_t>(width) + 4 ? length + 1
                                                                           : width + 5;
    Check(rendered.size() == expected + 2);
    Check(rendered.front() == '\xB3' && rendered.back() == '\xB3');
    if (length > static_cast<std::size_t>(width)) Check(rendered[1] == '%');
    if (length > static_cast<std::size_t>(width) + 4) {
      // The last five bytes are "E+", two exponent digits and the closing bar.
      Check(rendered.substr(rendered.size() - 5, 2) == "E+");
    }
  }
  for (int spaces : {16, 33}) {
    std::string fieldTemplate = "\\" + std::string(static_cast<std::size_t>(spaces), ' ') + "\\";
    std::string rendered = RenderFormatted(fieldTemplate, std::vector<PrintItem>{text});
    // The two backslashes count towards the field, so 16 spaces make 18 characters. Shorter text
    // is padded and longer text cut, which is why just the common prefix is compared.
    Check(rendered.size() == static_cast<std::size_t>(spaces) + 2);
    Check(rendered.substr(0, std::min(text.size(), rendered.size())) ==
          text.substr(0, rendered.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::int32_t value = Int32(data);
  // Clamped to the bytes that remain, so both parts stay in range; either may be empty.
  std::size_t split = std::min<std::size_t>(data[4], size - 5);
  std::string_view rest(reinterpret_cast<const char*>(data) + 5, size - 5);
  std::string_view fieldTemplate = rest.substr(0, split);
  std::string_view text = rest.substr(split);
  CheckOwnShapes(value, text);

  // Any template with items chosen by the input: only the failures of the template language.
  std::vector<PrintItem> items;
  for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
    if (text[i] & 1) {
      // Added as unsigned, so a value near the largest int32 wraps instead of overflowing.
      items.emplace_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + i));
    } else {
      items.emplace_back(text.substr(i));
    }
  }
  // An exception of another type is not caught here and so ends the run, as does a RunFailure with
  // a different code.
  try {
    RenderFormatted(fieldTemplate, items);
  } catch (const RunFailure& failure) {
    Check(failure.code() == FailureCode::kIllegalFunctionCall ||
          failure.code() == FailureCode::kTypeMismatch);
  }
  return 0;
}
