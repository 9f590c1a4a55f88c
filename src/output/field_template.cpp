/*
 * Lays items into a template of literal bytes and fields. RenderFormatted has ScanToField copy
 * literals to the output until FieldAt recognizes a field, then passes the item and that field's
 * width to RenderNumber or RenderText. The cursor and the pending field carry the position in the
 * template from one item to the next.
 */
#include "output/field_template.h"

#include <algorithm>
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
    std::size_t length = 0;
    if (std::optional<Field> field = FieldAt(t, cursor, length)) {
      cursor += length;
      return field;
    }
    out += t[cursor++];
  }
  return std::nullopt;
}

std::string Digits(std::int32_t value) {
  // Widened before negating, because -2147483648 has no positive counterpart in 32 bits.
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  return std::to_string(magnitude);
}

// "%", sign place, the first digits rounded half up, "E+" and the exponent.
std::string ScientificForm(bool negative, const std::string& digits, int mantissa) {
  // There must be more digits than mantissa, as digits[kept] decides the rounding; RenderNumber
  // guarantees it by coming here only when length exceeds width + 4.
  auto kept = static_cast<std::size_t>(mantissa);
  std::string rounded = digits.substr(0, kept);
  int exponent = static_cast<int>(digits.size() - kept);
  if (digits[kept] >= '5') {
    // Trailing nines turn to zeros and the digit before them goes up: 1999|950000 becomes 2000
    // with E+06 unchanged, while 9999|50000 becomes 1000 and E+05 rises to E+06.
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
  std::string text = "%";
  text += negative ? '-' : ' ';
  text += rounded;
  text += "E+";
  // Two places are enough: a 32-bit value has at most ten digits and at least one is kept.
  text += static_cast<char>('0' + exponent / 10 % 10);
  text += static_cast<char>('0' + exponent % 10);
  return text;
}

}  // namespace

std::string RenderNumber(std::int32_t value, int width) {
  std::string digits = Digits(value);
  std::string sign = value < 0 ? "-" : "";
  int length = static_cast<int>(sign.size() + digits.size());
  if (length <= width)
    return std::string(static_cast<std::size_t>(width - length), ' ') + sign + digits;
  if (length <= width + 4) return "%" + sign + digits;
  return ScientificForm(value < 0, digits, std::max(width - 1, 1));
}

std::string RenderText(std::string_view text, int width) {
  auto w = static_cast<std::size_t>(width);
  std::string field(text.substr(0, w));
  field.resize(w, ' ');
  return field;
}

std::string RenderFormatted(std::string_view fieldTemplate, std::span<const PrintItem> items,
                            SourceLocation where) {
  std::string out;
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
    out += number ? RenderNumber(*number, pending->width)
                  : RenderText(std::get<std::string_view>(item), pending->width);
    // Scanning right after the item writes the literals behind its field even when no item
    // follows.
    pending = ScanToField(fieldTemplate, cursor, out);
  }
  return out;
}

}  // namespace galdern
