// The machine's own files beside a console kept in memory with a fixed date; tests and fuzzers
// derive from them to change one thing more.
#pragma once

#include <memory>
#include <string>

#include "host/console.h"
#include "host/files.h"
#include "host/system.h"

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
  const Found& found() const override { return real_->found(); }
  std::string NoRoomWords() const override { return real_->NoRoomWords(); }

 private:
  std::unique_ptr<File> real_;
};

// The machine's files, owned: what a test double of the files wraps.
class MachineFiles : public FilesWrapper {
 public:
  MachineFiles() : MachineFiles(MakeSystemFiles()) {}

 private:
  explicit MachineFiles(std::unique_ptr<Files> own) : FilesWrapper(*own), own_(std::move(own)) {}
  std::unique_ptr<Files> own_;
};

// A console that keeps what the run shows: the console bytes in text, the lines for the standard
// error in diagnostics (each ended with "\n" here); a key wait shows as "<key>".
class TestConsole : public Console {
 public:
  Date date = kFixedDate;
  bool interactive = false;
  std::string text;
  std::string diagnostics;
  std::vector<Severity> severities;  // of each line of diagnostics
  int keyWaits = 0;

  void Write(std::string_view bytes) override { text += bytes; }
  void WriteText(std::string_view bytes) override { text += bytes; }
  void WriteDiagnostic(const Diagnostic& line, Severity severity) override {
    diagnostics += JoinedText(line);
    diagnostics += '\n';
    severities.push_back(severity);
  }
  bool IsInteractive() override { return interactive; }
  void WaitForKey() override {
    ++keyWaits;
    text += "<key>";
  }
  Date Today() override { return date; }
};

}  // namespace galdern::kit
