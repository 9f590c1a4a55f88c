// Text operations from which report lines are built. Texts are code page 437 byte strings of
// at most 32767 bytes; nothing here converts, trims or ends them at a 0 byte.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "host/console.h"

namespace galdern {

inline constexpr std::size_t kMaxTextLength = 32767;

std::string CharText(int code, SourceLocation where = SourceLocation::current());
// count bytes of the low 8 bits of code.
std::string RepeatText(int count, int code, SourceLocation where = SourceLocation::current());
std::string SpaceText(int count, SourceLocation where = SourceLocation::current());
// At most length bytes from position start (the first byte is position 1).
std::string MidText(std::string_view text, int start, int length,
                    SourceLocation where = SourceLocation::current());
int TextLength(std::string_view text);
// The pieces one after the other, as one text: the only way texts are joined.
std::string Joined(std::initializer_list<std::string_view> pieces,
                   SourceLocation where = SourceLocation::current());
// "mm-dd-yyyy" of the console's local date, read anew at every call.
std::string SystemDateText(Console& console);

}  // namespace galdern
