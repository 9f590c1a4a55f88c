#include "preview.h"

#include <functional>

#include "base/code_page.h"

namespace galdern::preview {
namespace {

constexpr std::string_view kPauseMarker = "\u23CE";  // ⏎
constexpr int kPageWidth = 79;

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
};

// A control byte as its control picture (␁ to ␟, ␛, ␡) rather than the DOS screen's glyph: a
// caller's terminal acts on a control byte instead of showing it, and the sysop should see that.
std::string ControlPicture(unsigned char c) {
  std::string utf8;
  code_page::AppendUtf8(utf8, c == 0x7F ? U'\u2421' : U'\u2400' + c);
  return utf8;
}

// The length of an "ESC [ digits m" or "ESC [ 2 J" sequence at pos, or 0.
std::size_t SequenceAt(std::string_view bytes, std::size_t pos, char& final, int& number) {
  if (pos + 3 >= bytes.size() || bytes[pos + 1] != '[') return 0;
  std::size_t end = pos + 2;
  number = 0;
  while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9' && end < pos + 5) {
    number = number * 10 + (bytes[end++] - '0');
  }
  if (end == pos + 2 || end >= bytes.size()) return 0;
  final = bytes[end];
  return (final == 'm' || final == 'J') ? end - pos + 1 : 0;
}

void Walk(std::string_view bytes, Variant variant, const Sink& sink) {
  Style style;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    char final = 0;
    int number = 0;
    std::size_t sequence = 0;
    if (c == 0x1B && variant == Variant::kAnsi) sequence = SequenceAt(bytes, i, final, number);
    if (sequence && final == 'J' && number == 2) {
      sink.pageBreak();
      i += sequence - 1;
    } else if (sequence && final == 'm' && (number == 0 || number == 1 || number == 5)) {
      style = number == 0   ? Style{}
              : number == 1 ? Style{true, style.blink}
                            : Style{style.bold, true};
      sink.style(style);
      i += sequence - 1;
    } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      sink.lineEnd();
      ++i;
    } else if (c == 0x0C && variant == Variant::kPlain) {
      sink.pageBreak();
    } else if (c == 0x01) {
      sink.pause();
    } else if (c == 0x00) {
      sink.text(" ");
    } else if (c < 0x20 || c == 0x7F) {
      sink.text(ControlPicture(c));
    } else {
      sink.text(code_page::FromCp437(std::string_view(&bytes[i], 1)));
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
  std::string extension(fileName.substr(fileName.size() - 4));
  for (char& c : extension) c = static_cast<char>(c | 0x20);
  return extension == ".ans" ? Variant::kAnsi : Variant::kPlain;
}

std::string ToTerminal(std::string_view bytes, Variant variant) {
  std::string out;
  bool lineOpen = false;
  Sink sink{
      [&](std::string_view utf8) { out += utf8, lineOpen = true; },
      [&] { out += "\n", lineOpen = false; },
      [&] {
        if (lineOpen) out += "\n";
        out += Rule() + "\n";
        lineOpen = false;
      },
      [&] { out += kPauseMarker, lineOpen = true; },
      [&](Style style) {
        out += "\x1B[0m";
        if (style.bold) out += "\x1B[1m";
        if (style.blink) out += "\x1B[5m";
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
  Sink sink{
      [&](std::string_view utf8) { body += HtmlEscaped(utf8); },
      [&] { body += "\n"; },
      [&] {
        closeSpan();
        if (!body.empty()) body += "</pre>\n<hr>\n<pre>";  // none before the first page
        if (current.bold || current.blink) {
          body += std::string("<span class=\"") + (current.bold ? "b" : "") +
                  (current.blink ? " k" : "") + "\">";
          spanOpen = true;
        }
      },
      [&] { body += "<span class=\"pause\" title=\"pausa: el BBS espera Enter\">\u23CE</span>"; },
      [&](Style style) {
        closeSpan();
        current = style;
        if (style.bold || style.blink) {
          body += std::string("<span class=\"") + (style.bold ? "b" : "") +
                  (style.blink ? " k" : "") + "\">";
          spanOpen = true;
        }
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
         "</style>\n</head>\n<body>\n<pre>" +
         body + "</pre>\n</body>\n</html>\n";
}

}  // namespace galdern::preview
