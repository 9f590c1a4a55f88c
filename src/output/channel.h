// Numbered output channels: the console and disk files, written through plain and formatted
// writes. Lines end in CR LF and no channel ever breaks a line.
#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "host/files.h"
#include "output/field_template.h"

namespace galdern {

inline constexpr int kConsoleChannel = 2;
inline constexpr int kReportChannel = 10;
inline constexpr std::string_view kConsoleDevice = "CONS:";
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::size_t kDiskBufferSize = 512;

class Channels {
 public:
  Channels(Files& files, Console& console) : files_(files), console_(console) {}
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Opens the channel on the console when name starts with "CONS:" in any letter case,
  // otherwise on the disk file, which is created when missing. An existing file keeps its
  // content until the channel first writes out its buffer, which empties it first: at any
  // moment the file is its old content, a prefix of the bytes written, or all of them.
  void OpenForOutput(std::string_view name, int number,
                     SourceLocation where = SourceLocation::current());
  // Writes out the buffer and closes the file. The channel is free afterwards, also when this
  // raises.
  void CloseChannel(int number, SourceLocation where = SourceLocation::current());
  void CloseAllChannels(SourceLocation where = SourceLocation::current());
  // A file the run reads (Config.Ra, the user file): a channel that would open it for output
  // fails with "File already open", before anything is written to it or cut off. A disk file
  // opened for output is held the same way for the rest of the run, so that no second report
  // overwrites it through another name.
  void ProtectInput(FileIdentity input) { guarded_.push_back(input); }
  bool IsOpen(int number) const { return open_.contains(number); }

  void WritePlain(int number, std::initializer_list<std::string_view> items, bool endsLine,
                  SourceLocation where = SourceLocation::current());
  // A text from the BBS's files, without a line end: on the console every byte of it shows as
  // a character (none acts as a line end or a bell); a file takes it as WritePlain does.
  void WriteText(int number, std::string_view text,
                 SourceLocation where = SourceLocation::current());
  void WriteFormatted(int number, std::string_view fieldTemplate,
                      std::initializer_list<PrintItem> items, bool endsLine,
                      SourceLocation where = SourceLocation::current());

 private:
  struct Channel {
    Channel() = default;  // the console
    explicit Channel(std::unique_ptr<File> file) : file(std::move(file)) {}

    std::unique_ptr<File> file;
    std::array<char, kDiskBufferSize> buffer;
    std::size_t bufferCount = 0;
    // The file keeps its old content until the buffer is first written out; it is emptied
    // then, so that from that moment on it holds exactly the bytes written, in order.
    bool emptyPending = true;
  };

  Channel& Find(int number, SourceLocation where);
  // Puts bytes into the buffer of channel, open as number, writing it out as it fills.
  void Emit(int number, Channel& channel, std::string_view bytes, SourceLocation where) {
    // Most pieces of a report's line fit in what is left of its buffer.
    if (channel.file && bytes.size() < kDiskBufferSize - channel.bufferCount) {
      std::copy(bytes.begin(), bytes.end(), channel.buffer.begin() + channel.bufferCount);
      channel.bufferCount += bytes.size();
      return;
    }
    EmitFilling(number, channel, bytes, where);
  }
  // Emit where the buffer fills, and to the console.
  void EmitFilling(int number, Channel& channel, std::string_view bytes, SourceLocation where);
  // Hands the buffer to the file, which is emptied first at the first write-out. False when
  // the disk took fewer bytes than handed over: it is full, and the caller closes the channel.
  [[nodiscard]] bool WriteOut(Channel& channel, SourceLocation where);
  // WriteOut for a buffer that is full while the channel stays open. A full disk closes the
  // channel at once, as does any failure of the first write-out (the emptying of the file
  // included): the failure report would meet the same failure again when it closed the file,
  // and the run ends exactly once. A later fault leaves the file open for that close.
  void WriteOutOpen(int number, Channel& channel, SourceLocation where);

  Files& files_;
  Console& console_;
  std::map<int, Channel> open_;
  std::vector<FileIdentity> guarded_;  // the inputs and the reports written so far
  // Each write's bytes, rendered here before they go to the channel: one buffer for the run.
  std::string line_;
};

}  // namespace galdern
