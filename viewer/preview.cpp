#include "viewer/preview.h"

#include <functional>

#include "base/code_page.h"
#include "base/dos_names.h"

namespace galdern::preview {
namespace {

constexpr std::string_view kPauseMarker = "\u23CE";  // ⏎
constexpr int kPageWidth = 79;
// A caller's terminal: a character past the last column goes to the start of the next line.
// One that fills the last column waits there, so a line of exactly 80 does not wrap.
constexpr int kTerminalColumns = 80;

struct Style {
  bool bold = false;
  bool blink = false;
  bool operator==(const Style&) const = default;
};

// What a display file holds, piece by piece.
struct Sink {
  std::function<void(std::string_view utf8)> text;
  std::function<void()> lineEnd;
  std::function<void()> pageBreak;
  std::function<void()> pause;
  std::function<void(Style)> style;
  // The line goes on at the start of the next one, as a caller's terminal wraps it.
  std::function<void()> wrap;
};

// A control byte as its control picture (␁ to ␟, ␛, ␡) rather than the DOS screen's glyph: a
// caller's terminal acts on a control byte instead of showing it, and the sysop should see that.
std::string ControlPicture(unsigned char c) {
  std::string utf8;
  code_page::AppendUtf8(utf8, c == 0x7F ? U'\u2421' : U'\u2400' + c);
  return utf8;
}

// The length of an "ESC [ digits m", "ESC [ 2 J" or "ESC [ H" sequence at pos, or 0. "ESC [ H"
// (the cursor home, which follows the clear screen at every page start) has no digits; number
// is then 0.
std::size_t SequenceAt(std::string_view bytes, std::size_t pos, char& final, int& number) {
  if (pos + 2 >= bytes.size() || bytes[pos + 1] != '[') return 0;
  std::size_t end = pos + 2;
  number = 0;
  while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9' && end < pos + 5) {
    number = number * 10 + (bytes[end++] - '0');
  }
  if (end >= bytes.size()) return 0;
  final = bytes[end];
  bool digits = end > pos + 2;
  if (final == 'H') return digits ? 0 : 3;
  return digits && (final == 'm' || final == 'J') ? end - pos + 1 : 0;
}

void Walk(std::string_view bytes, Variant variant, const Sink& sink) {
  Style style;
  int column = 0;  // characters shown on the line so far, wrapped lines included
  auto show = [&](std::string_view utf8) {
    if (column > 0 && column % kTerminalColumns == 0) sink.wrap();
    ++column;
    sink.text(utf8);
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    char final = 0;
    int number = 0;
    std::size_t sequence = 0;
    if (c == 0x1B && variant == Variant::kAnsi) sequence = SequenceAt(bytes, i, final, number);
    if (sequence && final == 'J' && number == 2) {
      sink.pageBreak();
      column = 0;
      i += sequence - 1;
    } else if (sequence && final == 'H') {
      column = 0;  // the cursor home of a page start: the caller's terminal shows nothing
      i += sequence - 1;
    } else if (sequence && final == 'm' && (number == 0 || number == 1 || number == 5)) {
      style = number == 0   ? Style{}
              : number == 1 ? Style{true, style.blink}
                            : Style{style.bold, true};
      sink.style(style);
      i += sequence - 1;
    } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      sink.lineEnd();
      column = 0;
      ++i;
    } else if (c == 0x0C && variant == Variant::kPlain) {
      sink.pageBreak();
      column = 0;
    } else if (c == 0x01) {
      sink.pause();  // the BBS stops here; the caller sees nothing
    } else if (c == 0x00) {
      show(" ");
    } else if (c < 0x20 || c == 0x7F) {
      show(ControlPicture(c));
    } else {
      show(code_page::FromCp437(std::string_view(&bytes[i], 1)));
    }
  }
}

std::string Rule() {
  std::string rule;
  for (int i = 0; i < kPageWidth; ++i) rule += "\u2550";  // ═
  return rule;
}

std::string HtmlEscaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

Variant VariantOf(std::string_view fileName) {
  if (fileName.size() < 4) return Variant::kPlain;
  bool ansi = dos_names::SameDosName(fileName.substr(fileName.size() - 4), ".ans");
  return ansi ? Variant::kAnsi : Variant::kPlain;
}

std::string ToTerminal(std::string_view bytes, Variant variant) {
  std::string out;
  bool lineOpen = false;
  bool wrapped = false;  // the rest of the line is shown in reverse video
  auto unwrap = [&] {
    if (wrapped) out += variant == Variant::kAnsi ? "\x1B[27m" : "\x1B[0m";
    wrapped = false;
  };
  Sink sink{
      [&](std::string_view utf8) { out += utf8, lineOpen = true; },
      [&] {
        unwrap();
        out += "\n", lineOpen = false;
      },
      [&] {
        unwrap();
        if (lineOpen) out += "\n";
        out += Rule() + "\n";
        lineOpen = false;
      },
      [&] { out += kPauseMarker, lineOpen = true; },
      [&](Style style) {
        out += "\x1B[0m";
        if (style.bold) out += "\x1B[1m";
        if (style.blink) out += "\x1B[5m";
        if (wrapped) out += "\x1B[7m";
      },
      [&] {
        out += wrapped ? "\n" : "\n\x1B[7m";
        wrapped = true;
      },
  };
  Walk(bytes, variant, sink);
  if (variant == Variant::kAnsi) out += "\x1B[0m";
  return out;
}

std::string ToHtml(std::string_view bytes, Variant variant, std::string_view title) {
  std::string body;
  bool spanOpen = false;
  auto closeSpan = [&] {
    if (spanOpen) body += "</span>";
    spanOpen = false;
  };
  Style current;
  bool wrapped = false;  // the rest of the line went past the caller's last column
  auto openSpan = [&] {
    if (!current.bold && !current.blink && !wrapped) return;
    std::string classes = std::string(current.bold ? "b" : "") + (current.blink ? " k" : "");
    if (wrapped) classes += classes.empty() ? "w" : " w";
    body += "<span class=\"" + classes + "\"";
    if (wrapped) body += " title=\"m\u00E1s de 80 columnas: el terminal la parte aqu\u00ED\"";
    body += ">";
    spanOpen = true;
  };
  Sink sink{
      [&](std::string_view utf8) { body += HtmlEscaped(utf8); },
      [&] {
        if (wrapped) {
          closeSpan();
          wrapped = false;
          body += "\n";
          openSpan();
        } else {
          body += "\n";
        }
      },
      [&] {
        closeSpan();
        wrapped = false;
        if (!body.empty()) body += "</pre>\n<hr>\n<pre>";  // none before the first page
        openSpan();
      },
      [&] { body += "<span class=\"pause\" title=\"pausa: el BBS espera Enter\">\u23CE</span>"; },
      [&](Style style) {
        closeSpan();
        current = style;
        openSpan();
      },
      [&] {
        closeSpan();
        wrapped = true;
        body += "\n";
        openSpan();
      },
  };
  Walk(bytes, variant, sink);
  closeSpan();
  return "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         HtmlEscaped(title) +
         "</title>\n<style>\n"
         "body { background: #000; color: #aaa; margin: 1em; }\n"
         "pre { font-family: \"DejaVu Sans Mono\", \"Courier New\", monospace; font-size: 16px;"
         " line-height: 1.15; margin: 0; }\n"
         "hr { border: 0; border-top: 1px dashed #555; margin: 0.8em 0; }\n"
         ".b { font-weight: bold; color: #fff; }\n"
         ".k { animation: blink 1s steps(1) infinite; }\n"
         "@keyframes blink { 50% { visibility: hidden; } }\n"
         ".pause { color: #5f5; }\n"
         ".w { background: #a00; color: #fff; }\n"
         "</style>\n</head>\n<body>\n<pre>" +
         body + "</pre>\n</body>\n</html>\n";
}

std::string WithoutEscapes(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1B' || i + 1 == text.size() || text[i + 1] != '[') {
      plain += text[i];
      continue;
    }
    // Parameters and intermediates, up to the final byte (0x40 to 0x7E).
    std::size_t end = i + 2;
    while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
    i = end;
  }
  return plain;
}

}  // namespace galdern::preview
