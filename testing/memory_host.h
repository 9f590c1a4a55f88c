// Files that live in memory, beside a test console, so that fuzzers and benchmarks run without
// the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "host/files.h"
#include "testing/test_host.h"

namespace galdern::kit {

// Serves reads and writes from strings in memory. Opening a name gives a file that refers to the
// string stored under it, so what one file writes, a later open of that name reads. The string
// must outlive the files made on it.
class MemoryFile final : public File {
 public:
  explicit MemoryFile(std::string& bytes, std::string name = "") : bytes_(bytes) {
    found_.hostName = std::move(name);
    found_.present = true;
    found_.kind = FileKind::kRegular;
    // The string's address serves as identity, so two files on one string have the same one.
    found_.identity = {0, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&bytes_))};
  }
  std::uint64_t Size(SourceLocation) override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<char> into, SourceLocation) override {
    // Must come before the unsigned subtraction, which would wrap. With 10 bytes stored, offset 8
    // and room for 4, 2 are read.
    if (offset >= bytes_.size()) return 0;
    std::size_t taken = std::min<std::size_t>(into.size(), bytes_.size() - offset);
    std::memcpy(into.data(), bytes_.data() + offset, taken);
    return taken;
  }
  std::size_t Write(std::span<const char> bytes, SourceLocation) override {
    // Only grows: 3 bytes written at position 4 of 5 make 7, while a shorter write leaves the
    // tail.
    if (bytes_.size() < position_ + bytes.size()) bytes_.resize(position_ + bytes.size());
    std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
    position_ += bytes.size();
    return bytes.size();
  }
  void Truncate(SourceLocation) override {
    bytes_.clear();
    position_ = 0;
  }
  void Close(SourceLocation) override {}
  const Found& found() const override { return found_; }

 private:
  std::string& bytes_;
  Found found_;
  std::size_t position_ = 0;
};

class MemoryFiles final : public Files {
 public:
  // Map nodes stay put, so open files keep valid references as other names are added.
  std::map<std::string, std::string, std::less<>> stored;

  std::unique_ptr<File> Open(std::string_view name, Access access, SourceLocation where) override {
    // A new name starts empty; an existing one keeps its bytes until Truncate or overwriting from
    // position 0.
    if (access == Access::kWrite) return std::make_unique<MemoryFile>(stored[std::string(name)]);
    auto it = stored.find(name);
    if (it != stored.end()) return std::make_unique<MemoryFile>(it->second);
    if (access == Access::kReadIfPresent) return nullptr;
    RaiseFailure(FailureCode::kPathNotFound, where);
  }
  Found Look(std::string_view name, Access, SourceLocation) override {
    Found found;
    found.hostName = name;
    found.present = found.readable = stored.contains(name);
    return found;
  }
  void SyncToDisk(SourceLocation) override {}
  std::string WorkingDirectory() override { return "/memory"; }
  bool OpensDriveNames() const override { return false; }
};

struct MemoryHost {
  MemoryFiles files;
  TestConsole console;
};

}  // namespace galdern::kit
