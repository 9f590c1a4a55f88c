#include "output/field_template.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace galdern {
namespace {

struct Field {
  bool numeric;
  int width;
};

// The field that begins at pos and its length in the template, if one does.
std::optional<Field> FieldAt(std::string_view t, std::size_t pos, std::size_t& length) {
  // Reads t[pos] unchecked, so pos must lie inside t; the loop condition in ScanToField sees to
  // that.
  if (t[pos] == '#') {
    length = 1;
    while (pos + length < t.size() && t[pos + length] == '#' && length < kMaxNumericWidth) {
      ++length;
    }
    return Field{true, static_cast<int>(length)};
  }
  if (t[pos] == '\\') {
    std::size_t end = pos + 1;
    while (end < t.size() && t[end] == ' ') ++end;
    if (end < t.size() && t[end] == '\\') {
      length = end - pos + 1;
      return Field{false, static_cast<int>(length)};
    }
  }
  return std::nullopt;
}

// Appends literal bytes from cursor to out up to the next field, which it returns with the
// cursor moved past it; at the end of the template returns nothing.
std::optional<Field> ScanToField(std::string_view t, std::size_t& cursor, std::string& out) {
  while (cursor < t.size()) {
    std::size_t next = cursor;
    while (next < t.size() && t[next] != '#' && t[next] != '\\') ++next;
    out.append(t.substr(cursor, next - cursor));
    cursor = next;
    if (cursor == t.size()) break;
    std::size_t length = 0;
    if (std::optional<Field> field = FieldAt(t, cursor, length)) {
      cursor += length;
      return field;
    }
    out += t[cursor++];  // a backslash that opens no field
  }
  return std::nullopt;
}

// The decimal digits of value's magnitude, written into buffer.
std::string_view Digits(std::int32_t value, std::array<char, 10>& buffer) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude).ptr;
  return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

// The positions of the sign and the digits.
int SignedLength(std::int32_t value, std::string_view digits) {
  return static_cast<int>(digits.size()) + (value < 0 ? 1 : 0);
}

// The positions the scientific form takes for a field of width.
int Mantissa(int width) { return std::max(width - 1, 1); }

// "%", sign place, the first digits rounded half up, "E+" and the exponent.
void AppendScientific(std::string& out, bool negative, std::string_view digits, int mantissa) {
  auto kept = static_cast<std::size_t>(mantissa);
  std::string rounded(digits.substr(0, kept));
  int exponent = static_cast<int>(digits.size() - kept);
  if (digits[kept] >= '5') {
    std::size_t i = kept;
    while (i > 0 && rounded[i - 1] == '9') rounded[--i] = '0';
    if (i == 0) {
      rounded.insert(rounded.begin(), '1');  // 99..9 carried into one more digit
      rounded.pop_back();
      ++exponent;
    } else {
      ++rounded[i - 1];
    }
  }
  out += '%';
  out += negative ? '-' : ' ';
  out += rounded;
  out += "E+";
  out += static_cast<char>('0' + exponent / 10 % 10);
  out += static_cast<char>('0' + exponent % 10);
}

void AppendText(std::string& out, std::string_view text, int width) {
  auto w = static_cast<std::size_t>(width);
  std::string_view kept = text.substr(0, w);
  out += kept;
  out.append(w - kept.size(), ' ');
}

}  // namespace

void AppendNumber(std::string& out, std::int32_t value, int width) {
  std::array<char, 10> buffer;
  std::string_view digits = Digits(value, buffer);
  int length = SignedLength(value, digits);
  if (length <= width) {
    out.append(static_cast<std::size_t>(width - length), ' ');
  } else if (length <= width + 4) {
    out += '%';
  } else {
    AppendScientific(out, value < 0, digits, Mantissa(width));
    return;
  }
  if (value < 0) out += '-';
  out += digits;
}

std::string RenderNumber(std::int32_t value, int width) {
  std::string rendered;
  AppendNumber(rendered, value, width);
  return rendered;
}

int RenderedNumberWidth(std::int32_t value, int width) {
  std::array<char, 10> buffer;
  int length = SignedLength(value, Digits(value, buffer));
  if (length <= width) return width;
  if (length <= width + 4) return 1 + length;
  return 6 + Mantissa(width);  // "%", the sign place, the digits kept, "E+" and two digits
}

std::string RenderText(std::string_view text, int width) {
  std::string field;
  AppendText(field, text, width);
  return field;
}

void AppendFormatted(std::string& out, std::string_view fieldTemplate,
                     std::span<const PrintItem> items, SourceLocation where) {
  // A write that raises leaves nothing of itself.
  struct Rollback {
    std::string& out;
    std::size_t size;
    bool armed = true;
    ~Rollback() {
      if (armed) out.resize(size);
    }
  } rollback{out, out.size()};
  std::size_t cursor = 0;
  std::optional<Field> pending;
  for (const PrintItem& item : items) {
    if (!pending) {
      cursor = 0;
      pending = ScanToField(fieldTemplate, cursor, out);
      if (!pending) RaiseFailure(FailureCode::kIllegalFunctionCall, where);
    }
    const auto* number = std::get_if<std::int32_t>(&item);
    if ((number != nullptr) != pending->numeric) RaiseFailure(FailureCode::kTypeMismatch, where);
    if (number) {
      AppendNumber(out, *number, pending->width);
    } else {
      AppendText(out, std::get<std::string_view>(item), pending->width);
    }
    pending = ScanToField(fieldTemplate, cursor, out);
  }
  rollback.armed = false;
}

std::string RenderFormatted(std::string_view fieldTemplate, std::span<const PrintItem> items,
                            SourceLocation where) {
  std::string out;
  AppendFormatted(out, fieldTemplate, items, where);
  return out;
}

}  // namespace galdern
