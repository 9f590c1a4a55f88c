// Formatted writes: a FieldTemplate of literal bytes, numeric fields ("#####") and text fields
// ("\", spaces, "\") laid out with one item per field.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/failure.h"

namespace galdern {

using PrintItem = std::variant<std::int32_t, std::string_view>;

inline constexpr int kMaxNumericWidth = 24;

// A number right-aligned in width positions; "%" and the digits when it needs up to four more
// positions; beyond that the scientific form "% dddE+0x" of width + 5 positions.
std::string RenderNumber(std::int32_t value, int width);
// RenderNumber appended to out.
void AppendNumber(std::string& out, std::int32_t value, int width);
// How many positions RenderNumber(value, width) takes.
int RenderedNumberWidth(std::int32_t value, int width);

// The first width bytes of text, padded with spaces; every byte written as it is.
std::string RenderText(std::string_view text, int width);

// Renders the items through the template. The template is scanned from the left with at most
// one field pending; an item that finds no field pending starts the template over. Raises
// "Illegal function call" when a scan from the start finds no field and "Type mismatch" for an
// item of the wrong kind; nothing of such a write is rendered.
std::string RenderFormatted(std::string_view fieldTemplate, std::span<const PrintItem> items,
                            SourceLocation where = SourceLocation::current());
// RenderFormatted appended to out, which is left as it was when the write raises.
void AppendFormatted(std::string& out, std::string_view fieldTemplate,
                     std::span<const PrintItem> items,
                     SourceLocation where = SourceLocation::current());

}  // namespace galdern
