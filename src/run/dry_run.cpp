#include "run/dry_run.h"

#include <string>
#include <utility>
#include <vector>

#include "run/diagnostic.h"
#include "run/run.h"

namespace galdern {
namespace {

// A report written nowhere: it takes every byte, and is the file the look found there (or a new
// one of its own), so that the run's checks of which file it writes hold as they would.
class NowhereFile final : public File {
 public:
  explicit NowhereFile(Found found) : found_(std::move(found)) {}
  std::uint64_t Size(SourceLocation) override { return 0; }
  std::size_t ReadAt(std::uint64_t, std::span<char>, SourceLocation) override { return 0; }
  std::size_t Write(std::span<const char> bytes, SourceLocation) override { return bytes.size(); }
  void Truncate(SourceLocation) override {}
  void Close(SourceLocation) override {}
  const Found& found() const override { return found_; }

 private:
  Found found_;
};

// The real files, but for the reports: each is looked at where it would be opened, and noted.
class DryRunFiles final : public FilesWrapper {
 public:
  struct Planned {
    std::string name;  // as the run named it to the files
    Found found;
  };

  using FilesWrapper::FilesWrapper;

  const std::vector<Planned>& planned() const { return planned_; }

  std::unique_ptr<File> Open(std::string_view name, Access access, SourceLocation where) override {
    if (access != Access::kWrite) return FilesWrapper::Open(name, access, where);
    Found found = target().Look(name, Access::kWrite, where);
    planned_.push_back({std::string(name), found});
    // A new file is none that the run reads: an identity no file of the disk has.
    if (!found.present) found.identity = {~std::uint64_t{0}, planned_.size()};
    return std::make_unique<NowhereFile>(std::move(found));
  }
  void SyncToDisk(SourceLocation) override {}  // nothing was written

 private:
  std::vector<Planned> planned_;
};

// What the night would do with the report the look found: "dry run: a FIFO (read by pid 4242,
// cat): would be written to, left as it is".
std::string PlanWords(const Found& found) {
  if (!found.present) return "dry run: would be created, not made";
  std::string what;
  switch (found.kind) {
    case FileKind::kFifo:
      what = "a FIFO";
      break;
    case FileKind::kDevice:
      what = "a device";
      break;
    default:
      break;
  }
  if (what.empty()) return "dry run: would be replaced, left as it is";
  if (!found.meets.empty()) what += " (" + found.meets + ")";
  return "dry run: " + what + ": would be written to, left as it is";
}

}  // namespace

int DryRun(Files& files, Console& console) {
  DryRunFiles dry(files);
  RunEnd end = RunToEnd(dry, console);
  for (const DryRunFiles::Planned& report : dry.planned()) {
    // Named as the night names it: as Config.Ra does, and as the system spells it.
    std::string_view name = report.name;
    for (const BegunReport& begun : end.reports) {
      if (begun.local == report.name) name = begun.name;
    }
    console.WriteDiagnostic(DiagnosticLine(name, {report.found.hostName, PlanWords(report.found)}),
                            Severity::kNotice);
  }
  return end.status;
}

}  // namespace galdern
