// The machine's own host with a fixed date and a console kept in memory; tests and fuzzers
// derive from it to change one thing more.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace galdern::kit {

// The date every test double shows: the 7th of March 2001, as in the golden files.
inline constexpr Date kFixedDate{2001, 3, 7};

// A file that hands every call to the real one; a test double overrides what it changes.
class DelegatingFile : public File {
 public:
  explicit DelegatingFile(std::unique_ptr<File> real) : real_(std::move(real)) {}
  std::uint64_t Size(SourceLocation where) override { return real_->Size(where); }
  std::size_t ReadAt(std::uint64_t offset, std::span<char> into, SourceLocation where) override {
    return real_->ReadAt(offset, into, where);
  }
  std::size_t Write(std::span<const char> bytes, SourceLocation where) override {
    return real_->Write(bytes, where);
  }
  void Truncate(SourceLocation where) override { real_->Truncate(where); }
  void Close(SourceLocation where) override { real_->Close(where); }
  FileIdentity Identity() const override { return real_->Identity(); }
  std::string HostName() const override { return real_->HostName(); }
  bool IsDiskFile() const override { return real_->IsDiskFile(); }
  std::string NoRoomWords() const override { return real_->NoRoomWords(); }

 private:
  std::unique_ptr<File> real_;
};

class DelegatingHost : public Host {
 public:
  Date date = kFixedDate;
  std::string console;
  std::string diagnostics;

  std::unique_ptr<File> OpenForReading(std::string_view name, SourceLocation where) override {
    return real_->OpenForReading(name, where);
  }
  std::unique_ptr<File> OpenIfPresent(std::string_view name, SourceLocation where) override {
    return real_->OpenIfPresent(name, where);
  }
  std::unique_ptr<File> OpenForWriting(std::string_view name, SourceLocation where) override {
    return real_->OpenForWriting(name, where);
  }
  void SyncToDisk(SourceLocation where) override { real_->SyncToDisk(where); }
  ReadProbe ProbeForReading(std::string_view name, SourceLocation where) override {
    return real_->ProbeForReading(name, where);
  }
  WriteProbe ProbeForWriting(std::string_view name, SourceLocation where) override {
    return real_->ProbeForWriting(name, where);
  }
  std::string WorkingDirectory() override { return real_->WorkingDirectory(); }
  std::vector<NameChoice> Namesakes(std::string_view name) override {
    return real_->Namesakes(name);
  }
  void WriteToConsole(std::string_view bytes) override { console += bytes; }
  void WriteTextToConsole(std::string_view bytes) override { console += bytes; }
  // The lines for the standard error, each ended with "\n" here.
  void WriteDiagnostic(const Diagnostic& line) override {
    diagnostics += JoinedText(line);
    diagnostics += '\n';
  }
  bool ConsoleIsInteractive() override { return false; }
  void WaitForKey() override {}
  Date Today() override { return date; }
  bool OpensDriveNames() const override { return real_->OpensDriveNames(); }

 protected:
  Host& real() { return *real_; }

 private:
  std::unique_ptr<Host> real_ = MakeSystemHost();
};

}  // namespace galdern::kit
