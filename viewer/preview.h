// Shows a display file as a caller sees it: code page 437 in UTF-8, for a terminal or as an HTML
// page. Page breaks become ruled lines and the pause code a visible marker.
#pragma once

#include <string>
#include <string_view>

namespace galdern::preview {

enum class Variant { kPlain, kAnsi };

// The variant of a file by its name: ".Ans" in any letter case is Ansi.
Variant VariantOf(std::string_view fileName);

// UTF-8 for a terminal. In the Ansi variant the bold, blink and reset sequences are kept.
std::string ToTerminal(std::string_view bytes, Variant variant);

// The text without its escape sequences ("ESC [", parameters, a final byte): for a console that
// cannot act on them (Windows before 10), which would show them as characters.
std::string WithoutEscapes(std::string_view text);

// One self-contained HTML page (monospace, bold and blink as CSS).
std::string ToHtml(std::string_view bytes, Variant variant, std::string_view title);

}  // namespace galdern::preview
