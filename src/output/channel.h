// Numbered output channels: the console and disk files, written through plain and formatted
// writes. Lines end in CR LF and no channel ever breaks a line.
#pragma once

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "output/field_template.h"

namespace galdern {

inline constexpr int kConsoleChannel = 2;
inline constexpr int kReportChannel = 10;
inline constexpr std::string_view kConsoleDevice = "CONS:";
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::size_t kDiskBufferSize = 512;

class Channels {
 public:
  explicit Channels(Host& host) : host_(host) {}
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Opens the channel on the console when name starts with "CONS:" in any letter case,
  // otherwise on the disk file, which is created when missing. An existing file keeps its
  // content until the channel first writes out its buffer, and holds exactly the bytes
  // written once the channel is closed.
  void OpenForOutput(std::string_view name, int number,
                     SourceLocation where = SourceLocation::current());
  // Writes out the buffer and closes the file. The channel is free afterwards, also when this
  // raises.
  void CloseChannel(int number, SourceLocation where = SourceLocation::current());
  void CloseAllChannels(SourceLocation where = SourceLocation::current());
  // Has every disk file closed so far put on the disk.
  void SyncClosedFiles(SourceLocation where = SourceLocation::current());
  bool IsOpen(int number) const { return open_.contains(number); }

  void WritePlain(int number, std::initializer_list<std::string_view> items, bool endsLine,
                  SourceLocation where = SourceLocation::current());
  void WriteFormatted(int number, std::string_view fieldTemplate,
                      std::initializer_list<PrintItem> items, bool endsLine,
                      SourceLocation where = SourceLocation::current());

 private:
  // A disk file written anew from its start. The bytes go over the old content, and whatever
  // is left of it is cut off when the file is closed or dropped, on a failure too, so that
  // the file then holds exactly the bytes written. A report rewritten every night so keeps
  // its disk blocks instead of freeing and taking them again, which on some disks costs a
  // synchronous discard each time.
  class RewrittenFile {
   public:
    RewrittenFile() = default;  // the console: no file
    explicit RewrittenFile(std::unique_ptr<File> file) : file_(std::move(file)) {}
    RewrittenFile(RewrittenFile&&) = default;
    RewrittenFile& operator=(RewrittenFile&&) = delete;
    ~RewrittenFile();

    explicit operator bool() const { return file_ != nullptr; }
    File* operator->() const { return file_.get(); }
    void Close(SourceLocation where);

   private:
    std::unique_ptr<File> file_;
  };

  struct Channel {
    Channel() = default;  // the console
    Channel(std::string_view name, std::unique_ptr<File> file)
        : name(name), file(std::move(file)) {}

    std::string name;
    RewrittenFile file;
    std::array<char, kDiskBufferSize> buffer;
    std::size_t bufferCount = 0;
  };

  Channel& Find(int number, SourceLocation where);
  void Emit(int number, std::string_view bytes, SourceLocation where);
  void WriteOut(int number, Channel& channel, SourceLocation where);

  Host& host_;
  std::map<int, Channel> open_;
  std::vector<std::string> closedFiles_;
};

}  // namespace galdern
