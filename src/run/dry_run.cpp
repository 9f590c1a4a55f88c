#include "run/dry_run.h"

#include <utility>

#include "run/diagnostic.h"
#include "run/run.h"

namespace galdern {
namespace {

// A report written nowhere: it takes every byte, and is the file the host found there (or a
// new one of its own), so that the run's checks of which file it writes hold as they would.
class NowhereFile final : public File {
 public:
  NowhereFile(WriteProbe probe, FileIdentity identity)
      : probe_(std::move(probe)), identity_(identity) {}
  std::uint64_t Size(SourceLocation) override { return 0; }
  std::size_t ReadAt(std::uint64_t, std::span<char>, SourceLocation) override { return 0; }
  std::size_t Write(std::span<const char> bytes, SourceLocation) override { return bytes.size(); }
  void Truncate(SourceLocation) override {}
  void Close(SourceLocation) override {}
  FileIdentity Identity() const override { return identity_; }
  std::string HostName() const override { return probe_.hostName; }

 private:
  WriteProbe probe_;
  FileIdentity identity_;
};

// The real host, but for the reports: each is probed where it would be opened, and noted.
class DryRunHost final : public Host {
 public:
  struct Planned {
    std::string name;  // as the run named it to the host
    WriteProbe probe;
  };

  explicit DryRunHost(Host& real) : real_(real) {}

  const std::vector<Planned>& planned() const { return planned_; }

  std::unique_ptr<File> OpenForWriting(std::string_view name, SourceLocation where) override {
    WriteProbe probe = real_.ProbeForWriting(name, where);
    planned_.push_back({std::string(name), probe});
    // A new file is none that the run reads: an identity no file of the disk has.
    FileIdentity identity =
        probe.present ? probe.identity : FileIdentity{~std::uint64_t{0}, planned_.size()};
    return std::make_unique<NowhereFile>(std::move(probe), identity);
  }
  void SyncToDisk(SourceLocation) override {}  // nothing was written

  std::unique_ptr<File> OpenForReading(std::string_view name, SourceLocation where) override {
    return real_.OpenForReading(name, where);
  }
  std::unique_ptr<File> OpenIfPresent(std::string_view name, SourceLocation where) override {
    return real_.OpenIfPresent(name, where);
  }
  ReadProbe ProbeForReading(std::string_view name, SourceLocation where) override {
    return real_.ProbeForReading(name, where);
  }
  WriteProbe ProbeForWriting(std::string_view name, SourceLocation where) override {
    return real_.ProbeForWriting(name, where);
  }
  std::string WorkingDirectory() override { return real_.WorkingDirectory(); }
  std::vector<NameChoice> Namesakes(std::string_view name) override {
    return real_.Namesakes(name);
  }
  void WriteToConsole(std::string_view bytes) override { real_.WriteToConsole(bytes); }
  void WriteTextToConsole(std::string_view bytes) override { real_.WriteTextToConsole(bytes); }
  void WriteDiagnostic(const Diagnostic& line) override { real_.WriteDiagnostic(line); }
  bool ConsoleIsInteractive() override { return real_.ConsoleIsInteractive(); }
  void WaitForKey() override { real_.WaitForKey(); }
  Date Today() override { return real_.Today(); }
  bool OpensDriveNames() const override { return real_.OpensDriveNames(); }

 private:
  Host& real_;
  std::vector<Planned> planned_;
};

}  // namespace

int DryRun(Host& host) {
  DryRunHost dry(host);
  int status = Run(dry);
  for (const DryRunHost::Planned& report : dry.planned()) {
    host.WriteDiagnostic(DiagnosticLine(
        report.name,
        {report.probe.hostName, report.probe.present ? "dry run: would be replaced, left as it is"
                                                     : "dry run: would be created, not made"}));
  }
  return status;
}

}  // namespace galdern
