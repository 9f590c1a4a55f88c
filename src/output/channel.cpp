#include "output/channel.h"

#include <algorithm>
#include <string>

#include "base/dos_names.h"

namespace galdern {
namespace {

// "CONS:" in any letter case, and whatever follows it.
bool NamesConsole(std::string_view name) {
  return dos_names::SameDosName(name.substr(0, kConsoleDevice.size()), kConsoleDevice);
}

// The console device never shows the byte 0xFF.
std::string ConsoleBytes(std::string_view bytes) {
  std::string shown(bytes);
  std::erase(shown, '\xFF');
  return shown;
}

FailureDetail DiskFullDetail(const File& file) { return {file.HostName(), file.NoRoomWords()}; }

}  // namespace

void Channels::OpenForOutput(std::string_view name, int number, SourceLocation where) {
  if (number < 1 || number > 255) RaiseFailure(FailureCode::kBadFileNameOrNumber, where);
  if (IsOpen(number)) RaiseFailure(FailureCode::kFileAlreadyOpen, where);
  if (NamesConsole(name)) {
    open_.try_emplace(number);
    return;
  }
  std::unique_ptr<File> file = files_.Open(name, Access::kWrite, where);
  FileIdentity identity = file->Identity();
  bool held = std::find(guarded_.begin(), guarded_.end(), identity) != guarded_.end();
  for (const auto& [other, open] : open_) {
    held = held || (open.file && open.file->Identity() == identity);
  }
  if (held) {
    RaiseFailure(FailureCode::kFileAlreadyOpen, where,
                 {"", "the same file as one the run reads or has written"});
  }
  // A later report that leads to this file (a link) would replace it: it is held as an input.
  if (file->IsDiskFile()) guarded_.push_back(identity);
  open_.try_emplace(number, std::move(file));
}

void Channels::CloseChannel(int number, SourceLocation where) {
  auto node = open_.extract(number);
  if (node.empty()) RaiseFailure(FailureCode::kBadFileNameOrNumber, where);
  Channel& channel = node.mapped();
  if (!channel.file) return;
  // On a full disk the file is closed as the node goes; what the disk took stays in it.
  if (!WriteOut(channel, where)) {
    RaiseFailure(FailureCode::kDiskFull, where, DiskFullDetail(*channel.file));
  }
  channel.file->Close(where);
}

void Channels::CloseAllChannels(SourceLocation where) {
  while (!open_.empty()) CloseChannel(open_.begin()->first, where);
}

void Channels::WritePlain(int number, std::initializer_list<std::string_view> items, bool endsLine,
                          SourceLocation where) {
  Channel& channel = Find(number, where);
  // A disk file takes the items straight into its buffer; the console, a line at a time.
  if (channel.file) {
    for (std::string_view item : items) Emit(number, channel, item, where);
    if (endsLine) Emit(number, channel, kLineEnd, where);
    return;
  }
  line_.clear();
  for (std::string_view item : items) line_ += item;
  if (endsLine) line_ += kLineEnd;
  Emit(number, channel, line_, where);
}

void Channels::WriteFormatted(int number, std::string_view fieldTemplate,
                              std::initializer_list<PrintItem> items, bool endsLine,
                              SourceLocation where) {
  Channel& channel = Find(number, where);
  line_.clear();
  AppendFormatted(line_, fieldTemplate, {items.begin(), items.size()}, where);
  if (endsLine) line_ += kLineEnd;
  Emit(number, channel, line_, where);
}

void Channels::WriteText(int number, std::string_view text, SourceLocation where) {
  Channel& channel = Find(number, where);
  if (channel.file) {
    Emit(number, channel, text, where);
  } else {
    console_.WriteText(ConsoleBytes(text));
  }
}

Channels::Channel& Channels::Find(int number, SourceLocation where) {
  auto it = open_.find(number);
  if (it == open_.end()) RaiseFailure(FailureCode::kBadFileNameOrNumber, where);
  return it->second;
}

void Channels::EmitFilling(int number, Channel& channel, std::string_view bytes,
                           SourceLocation where) {
  if (!channel.file) {
    console_.Write(ConsoleBytes(bytes));
    return;
  }
  while (!bytes.empty()) {
    if (channel.bufferCount == kDiskBufferSize) WriteOutOpen(number, channel, where);
    std::size_t room = kDiskBufferSize - channel.bufferCount;
    std::size_t taken = std::min(room, bytes.size());
    std::copy_n(bytes.begin(), taken, channel.buffer.begin() + channel.bufferCount);
    channel.bufferCount += taken;
    bytes.remove_prefix(taken);
  }
}

void Channels::WriteOutOpen(int number, Channel& channel, SourceLocation where) {
  // Closes the channel as a failure of the first write-out leaves; what the disk took stays in
  // the file, and a file that could not be emptied keeps its old content whole.
  struct CloseOnFailure {
    std::map<int, Channel>& open;
    int number;
    bool armed;
    ~CloseOnFailure() {
      if (armed) open.erase(number);
    }
  } closer{open_, number, channel.emptyPending};
  if (!WriteOut(channel, where)) {
    closer.armed = false;
    FailureDetail detail = DiskFullDetail(*channel.file);
    open_.erase(number);
    RaiseFailure(FailureCode::kDiskFull, where, std::move(detail));
  }
  closer.armed = false;
}

bool Channels::WriteOut(Channel& channel, SourceLocation where) {
  if (channel.emptyPending) {
    channel.file->Truncate(where);
    channel.emptyPending = false;
  }
  std::size_t handed = channel.bufferCount;
  std::size_t taken = channel.file->Write({channel.buffer.data(), handed}, where);
  channel.bufferCount = 0;
  return taken == handed;
}

}  // namespace galdern
