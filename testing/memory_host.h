// A host whose files live in memory, so that fuzzers and benchmarks run without the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "host/host.h"
#include "testing/delegating_host.h"

namespace galdern::kit {

// Works directly on a string owned elsewhere, which must outlive it; files opened on the same
// string see each other's writes. Only Write uses position_, as reads name their offset.
class MemoryFile final : public File {
 public:
  explicit MemoryFile(std::string& bytes, std::string name = "")
      : bytes_(bytes), name_(std::move(name)) {}
  std::uint64_t Size(SourceLocation) override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<char> into, SourceLocation) override {
    // Also keeps the subtraction below from wrapping. Near the end a read comes up short: 5 bytes
    // wanted at offset 8 of 10 give 2.
    if (offset >= bytes_.size()) return 0;
    std::size_t taken = std::min<std::size_t>(into.size(), bytes_.size() - offset);
    std::memcpy(into.data(), bytes_.data() + offset, taken);
    return taken;
  }
  std::size_t Write(std::span<const char> bytes, SourceLocation) override {
    // Grows but never shrinks: writing 4 bytes at the start of a 10-byte file leaves the other 6
    // in place.
    if (bytes_.size() < position_ + bytes.size()) bytes_.resize(position_ + bytes.size());
    std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
    position_ += bytes.size();
    return bytes.size();
  }
  void Truncate(SourceLocation) override {
    bytes_.clear();
    // Without this reset the next Write would leave a gap of zeros before its bytes.
    position_ = 0;
  }
  void Close(SourceLocation) override {}
  FileIdentity Identity() const override {
    // The string's address serves as identity, so two opens of one entry compare as the same file.
    return {0, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&bytes_))};
  }
  std::string HostName() const override { return name_; }

 private:
  std::string& bytes_;
  std::string name_;
  std::size_t position_ = 0;
};

class MemoryHost final : public Host {
 public:
  // Map nodes stay put when entries are added, so open files keep valid references; erasing an
  // entry that is still open would break them. std::less<> allows lookup by string_view without
  // building a string.
  std::map<std::string, std::string, std::less<>> files;

  std::unique_ptr<File> OpenForReading(std::string_view name, SourceLocation where) override {
    auto it = files.find(name);
    if (it == files.end()) RaiseFailure(FailureCode::kPathNotFound, where);
    return std::make_unique<MemoryFile>(it->second);
  }
  std::unique_ptr<File> OpenIfPresent(std::string_view name, SourceLocation) override {
    auto it = files.find(name);
    if (it == files.end()) return nullptr;
    return std::make_unique<MemoryFile>(it->second);
  }
  std::unique_ptr<File> OpenForWriting(std::string_view name, SourceLocation) override {
    // Creates a missing entry empty. An existing one keeps its bytes until Truncate is called, and
    // writing starts at position 0.
    return std::make_unique<MemoryFile>(files[std::string(name)]);
  }
  void SyncToDisk(SourceLocation) override {}
  ReadProbe ProbeForReading(std::string_view name, SourceLocation) override {
    return {files.contains(name), std::string(name), ""};
  }
  WriteProbe ProbeForWriting(std::string_view name, SourceLocation) override {
    return {std::string(name), files.contains(name), {}};
  }
  std::string WorkingDirectory() override { return "/memory"; }
  std::vector<NameChoice> Namesakes(std::string_view) override { return {}; }
  void WriteToConsole(std::string_view) override {}
  void WriteTextToConsole(std::string_view) override {}
  void WriteDiagnostic(const Diagnostic&) override {}
  bool ConsoleIsInteractive() override { return false; }
  void WaitForKey() override {}
  Date Today() override { return kFixedDate; }
};

}  // namespace galdern::kit
