// The only door to the operating system: files, names, console, clock and terminal.
// Every operation that can fail raises a RunFailure with the caller's location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace galdern {

struct Date {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

// What the host knows of an open file that makes it the same file as another one.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

class File {
 public:
  virtual ~File() = default;

  virtual std::uint64_t Size(SourceLocation where = SourceLocation::current()) = 0;
  // Reads up to into.size() bytes at offset; fewer only at the end of the file.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<char> into,
                             SourceLocation where = SourceLocation::current()) = 0;
  // Writes at the current position, over whatever the file holds there, and moves past the
  // bytes written. Returns the number of bytes the file system took: fewer than handed over
  // means the disk is full. Any other refusal raises.
  virtual std::size_t Write(std::span<const char> bytes,
                            SourceLocation where = SourceLocation::current()) = 0;
  // Cuts the file to length 0 and moves the position to its start. A device or a pipe has no
  // length: there it does nothing.
  virtual void Truncate(SourceLocation where = SourceLocation::current()) = 0;
  // Releases the handle and its locks, also when the close raises. The host keeps what it needs
  // of a file opened for writing to put it on the disk at SyncToDisk.
  virtual void Close(SourceLocation where = SourceLocation::current()) = 0;
  virtual FileIdentity Identity() const = 0;
  // The name the host opened, for a diagnostic.
  virtual std::string HostName() const = 0;
  // False for a device or a pipe, which hold no data of their own.
  virtual bool IsDiskFile() const { return true; }
  // What a write that the disk took only part of means on this host, for a diagnostic.
  virtual std::string NoRoomWords() const {
    return "no room left on the disk, or the file-size limit was reached";
  }
};

// What the presence probe found: whether the file can be read now and, when it cannot, the
// name the host tried and the operating system's words for what it found.
struct ReadProbe {
  bool readable = false;
  std::string hostName;
  std::string reason;
};

// Where a report would be written: the name the host would open, whether a file is there now
// (which writing would replace) and, when it is, which file.
struct WriteProbe {
  std::string hostName;
  bool present = false;
  FileIdentity identity;
};

// Entries that one part of a name matches without regard to letter case: the one the host uses
// and the ones it passes over, each as a path.
struct NameChoice {
  std::string used;
  std::vector<std::string> passedOver;
  bool directory = false;  // a directory on the way to the file, not the file itself
};

// A line for the standard error, in pieces: code page 437 text (the program's own words and
// names read from the BBS's files), and names as the system spells them (the paths and words
// the system gave: a directory, the name a file was opened by, an account).
struct DiagnosticPiece {
  std::string text;
  bool systemText = false;
};
using Diagnostic = std::vector<DiagnosticPiece>;

// The pieces of a line joined, for a test or a host that shows both kinds alike.
inline std::string JoinedText(const Diagnostic& line) {
  std::string text;
  for (const DiagnosticPiece& piece : line) text += piece.text;
  return text;
}

class Host {
 public:
  virtual ~Host() = default;

  // Opens an existing file for reading.
  virtual std::unique_ptr<File> OpenForReading(
      std::string_view name, SourceLocation where = SourceLocation::current()) = 0;
  // Opens an existing file for reading; nullptr when no file of that name is there. Any other
  // refusal raises, as OpenForReading does.
  virtual std::unique_ptr<File> OpenIfPresent(std::string_view name,
                                              SourceLocation where = SourceLocation::current()) = 0;
  // Opens a file for writing at its start, creating it when missing; the content stays until
  // the caller truncates it.
  virtual std::unique_ptr<File> OpenForWriting(
      std::string_view name, SourceLocation where = SourceLocation::current()) = 0;
  // Has everything written to the files opened for writing so far put on the disk, through
  // what the host kept of them: no file is opened again by name, so one that was moved or may
  // not be read is synced too. On POSIX that is each file and the directory of each file the
  // run created, and nothing of other programs. A write-back error raises.
  virtual void SyncToDisk(SourceLocation where = SourceLocation::current()) = 0;
  // Whether a file of that name, other than a directory, can be opened for reading now. A file
  // that another program holds locked or shared against us counts as readable: the open that
  // follows waits for it. A name that is not there, a directory and a file we may not read are
  // not readable; when the system cannot tell (no memory, no descriptor, a failing device, a
  // directory on the way that cannot be listed) the probe raises instead, since the file may
  // well be there. Leaves nothing open or changed.
  virtual ReadProbe ProbeForReading(std::string_view name,
                                    SourceLocation where = SourceLocation::current()) = 0;
  // Where OpenForWriting would write, for a dry run, creating, changing and locking nothing.
  // Raises as OpenForWriting would where the way to it fails (a folder that is not there, a
  // link that is not followed, a bad name) or the file, or the folder of a new one, may not be
  // written.
  virtual WriteProbe ProbeForWriting(std::string_view name,
                                     SourceLocation where = SourceLocation::current()) = 0;
  // The directory the program runs in, as the system names it; "." when it cannot tell.
  virtual std::string WorkingDirectory() = 0;
  // Every part of the name, a directory on the way or the file itself, that more than one entry
  // of its directory matches without regard to letter case, in the order of the name; empty on
  // a host whose file names ignore case anyway.
  virtual std::vector<NameChoice> Namesakes(std::string_view name) = 0;

  // Console bytes of the program's own texts, code page 437: CR LF ends a line, 0x07 is the bell,
  // every other byte shows as its character (a POSIX console gets them in UTF-8). Which bytes are
  // written at all is the channel's rule. A console that cannot take them is ignored.
  virtual void WriteToConsole(std::string_view bytes) = 0;
  // Console bytes of a text taken from the BBS's files (a directory, a name): every byte shows
  // as a character, never as a line end, a bell or the start of an escape sequence.
  virtual void WriteTextToConsole(std::string_view bytes) = 0;
  // One line for the standard error, which the host ends with its own line end. No byte of it
  // acts on a terminal: the code page 437 pieces show as their characters, the system's as the
  // system spells them. An error output that cannot take it is ignored.
  virtual void WriteDiagnostic(const Diagnostic& line) = 0;
  // True when both standard input and standard output are the interactive terminal.
  virtual bool ConsoleIsInteractive() = 0;
  // Pauses briefly, throws away keys typed so far and waits for one key, without echo.
  virtual void WaitForKey() = 0;

  // The local date, read anew at every call.
  virtual Date Today() = 0;

  // Whether a name with a drive letter reaches the system's own drives (Windows), or only names
  // beneath the system directory are mapped and every other drive name fails (POSIX).
  virtual bool OpensDriveNames() const { return false; }
};

// The host of the machine the program runs on.
std::unique_ptr<Host> MakeSystemHost();

// Writes ASCII bytes to standard output and to standard error, allocating nothing: the last
// resort for a failure report when memory ran out before the run could write its own.
void WriteLastResort(std::string_view toOutput, std::string_view toError) noexcept;

}  // namespace galdern
