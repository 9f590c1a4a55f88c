/*
 * Builds the byte strings that report lines are made of, and formats the console's date. The
 * functions that take a where check their arguments before building a result, and raise a bad one
 * as an illegal function call at that location. The date goes through a zero-filling helper that
 * never cuts a number.
 */
#include "output/text.h"

#include <array>
#include <charconv>

namespace galdern {
namespace {

void Require(bool holds, SourceLocation where) {
  if (!holds) RaiseFailure(FailureCode::kIllegalFunctionCall, where);
}

// value in at least width positions, the sign's included, filled with zeroes after the sign: as
// printf's "%0*d" writes it.
void AppendZeroFilled(std::string& out, int value, int width) {
  // Negated as unsigned because the lowest int has no positive int counterpart.
  auto magnitude = static_cast<unsigned>(value);
  if (value < 0) {
    magnitude = 0u - magnitude;
    out += '-';
    --width;
  }
  std::array<char, 10> digits;
  char* end = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr;
  auto length = static_cast<int>(end - digits.data());
  // For -5 at width 4 the sign leaves 3 positions, so two zeroes go in: "-005".
  if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(digits.data(), end);
}

}  // namespace

std::string CharText(int code, SourceLocation where) {
  Require(code >= 0 && code <= 255, where);
  return std::string(1, static_cast<char>(code));
}

std::string RepeatText(int count, int code, SourceLocation where) {
  Require(count >= 0 && static_cast<std::size_t>(count) <= kMaxTextLength, where);
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code & 0xFF));
}

// Handing where on makes a failure name this function's caller, not this line.
std::string SpaceText(int count, SourceLocation where) { return RepeatText(count, ' ', where); }

std::string MidText(std::string_view text, int start, int length, SourceLocation where) {
  Require(start >= 1 && length >= 0, where);
  auto first = static_cast<std::size_t>(start - 1);
  // A start past the end gives an empty text, not a failure; substr would throw for one further
  // out.
  if (first >= text.size()) return {};
  return std::string(text.substr(first, static_cast<std::size_t>(length)));
}

int TextLength(std::string_view text) { return static_cast<int>(text.size()); }

std::string Joined(std::initializer_list<std::string_view> pieces, SourceLocation where) {
  std::size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  // Checked on the sum, before any memory is reserved for the result.
  Require(length <= kMaxTextLength, where);
  std::string joined;
  joined.reserve(length);
  for (std::string_view piece : pieces) joined += piece;
  return joined;
}

std::string SystemDateText(Console& console) {
  Date today = console.Today();
  std::string text;
  AppendZeroFilled(text, today.month, 2);
  text += '-';
  AppendZeroFilled(text, today.day, 2);
  text += '-';
  AppendZeroFilled(text, today.year, 4);
  return text;
}

}  // namespace galdern
