// The console seam: what the run shows on its standard output and error, whether someone sits
// at it to press a key, and the clock beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace galdern {

struct Date {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

// A line for the standard error, in pieces: code page 437 text (the program's own words and
// names read from the BBS's files), and names as the system spells them (the paths and words
// the system gave: a directory, the name a file was opened by, an account).
struct DiagnosticPiece {
  std::string text;
  bool systemText = false;
};
using Diagnostic = std::vector<DiagnosticPiece>;

// How much a line for the standard error matters, for a log that keeps priorities (the
// journal): a failure of the night, a warning of something that looked wrong, or a notice.
enum class Severity { kNotice, kWarning, kFailure };

// The pieces of a line joined, for a test or a console that shows both kinds alike.
inline std::string JoinedText(const Diagnostic& line) {
  std::string text;
  for (const DiagnosticPiece& piece : line) text += piece.text;
  return text;
}

class Console {
 public:
  virtual ~Console() = default;

  // Bytes of the program's own texts, code page 437: CR LF ends a line, 0x07 is the bell, every
  // other byte shows as its character (a POSIX console gets them in UTF-8). Which bytes are
  // written at all is the channel's rule. A console that cannot take them is ignored.
  virtual void Write(std::string_view bytes) = 0;
  // Bytes of a text taken from the BBS's files (a directory, a name): every byte shows as a
  // character, never as a line end, a bell or the start of an escape sequence.
  virtual void WriteText(std::string_view bytes) = 0;
  // One line for the standard error, which the console ends with its own line end. No byte of
  // it acts on a terminal: the code page 437 pieces show as their characters, the system's as
  // the system spells them. An error output that cannot take it is ignored.
  // On POSIX, where the standard error is the journal's stream (JOURNAL_STREAM names it), a
  // failure's line carries the journal's "<3>" and a warning's "<4>", so that journalctl -p
  // warning shows why a night failed; the line's text is the same.
  virtual void WriteDiagnostic(const Diagnostic& line, Severity severity) = 0;
  // True when both standard input and standard output are the interactive terminal.
  virtual bool IsInteractive() = 0;
  // Pauses briefly, throws away keys typed so far and waits for one key, without echo.
  virtual void WaitForKey() = 0;

  // The local date, read anew at every call.
  virtual Date Today() = 0;
};

}  // namespace galdern
