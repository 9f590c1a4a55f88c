#include "run/run.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/dos_names.h"
#include "input/file_probe.h"
#include "input/site_settings.h"
#include "input/system_directory.h"
#include "input/user_file.h"
#include "output/category_report.h"
#include "output/channel.h"
#include "output/summary_report.h"
#include "output/text.h"
#include "ranking/rank_table.h"
#include "run/diagnostic.h"
#include "run/failure_report.h"

namespace galdern {
namespace {

constexpr std::string_view kBanner = "GALDERN - Ranking de Usuarios v4.0  [para RemoteAccess v2.x]";
// Ten spaces and 31 characters; 0xA0 is the small a with acute accent.
constexpr std::string_view kCredit = "          Los m\xA0s activos de tu BBS, hoy.";

void WriteBanner(Channels& channels) {
  channels.WritePlain(kConsoleChannel, {}, true);
  channels.WritePlain(kConsoleChannel, {kBanner}, true);
  channels.WritePlain(kConsoleChannel, {kCredit}, true);
  channels.WritePlain(kConsoleChannel, {}, true);
}

// A reason for a name of Config.Ra's that is not found, with what a byte beyond ASCII in it
// means: the name is read as code page 437 letters, so one the BBS wrote in another DOS code
// page (866, 737, the accented capitals of 850) names another folder.
std::string NotFoundReason(std::string reason, std::string_view name) {
  bool beyondAscii = std::any_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (beyondAscii) {
    reason +=
        " (its letters beyond ASCII are read as code page 437: keep the BBS's folder names "
        "ASCII)";
  }
  return reason;
}

// What the end of a run needs to know of the run so far.
struct RunState {
  std::string subject;  // the file being worked on, as the run names it
  // Each report begun: a failure at the end of the run (putting the reports on the disk) names
  // the host's file only.
  std::vector<BegunReport> reports;

  // Where only names beneath the system directory are mapped (the host opens no drive name), the
  // system directory: a drive name beyond it is told with that rule.
  std::optional<SystemDirectory> mapping;

  // The failure as the sysop should read it.
  RunFailure Explained(const RunFailure& failure) const {
    const std::string& name = failure.detail().hostName;
    if (failure.code() == FailureCode::kPathNotFound) {
      return RunFailure(failure.code(), failure.where(),
                        {name, NotFoundReason(failure.detail().reason, SubjectOf(failure))});
    }
    if (failure.code() != FailureCode::kDeviceUnavailable || !Unmapped(name)) return failure;
    return RunFailure(failure.code(), failure.where(), {name, mapping->WhyUnmapped(name)});
  }
  // Whether name is a drive name that no drive of the host opens.
  bool Unmapped(std::string_view name) const {
    return mapping && dos_names::HasDrive(name) && mapping->LocalName(name) == name;
  }

  // The report that a failure concerns when no file is being worked on, by the host's name for
  // it, which the host spells as it found the file on the disk.
  std::string_view SubjectOf(const RunFailure& failure) const {
    if (!subject.empty()) return subject;
    for (const auto& [report, local] : reports) {
      if (dos_names::SameDosName(local, failure.detail().hostName)) return report;
    }
    return {};
  }
};

void ShowProgress(Channels& channels, std::string_view fileName) {
  channels.WritePlain(kConsoleChannel, {" \xFE Generando... "}, false);
  channels.WriteText(kConsoleChannel, fileName);  // stored in Config.Ra
  channels.WritePlain(kConsoleChannel, {}, true);
}

// Closes every channel and has the report files put on the disk.
int EndRun(Files& files, Channels& channels, int status) {
  channels.CloseAllChannels();
  files.SyncToDisk();
  return status;
}

// The error line of the missing user file, and the diagnostic line with what the host tried.
int ExitForMissingUserFile(Files& files, Console& console, Channels& channels,
                           std::string_view userFilePath, const Found& probe) {
  channels.WritePlain(kConsoleChannel, {" ** error: ", "El archivo \""}, false);
  channels.WriteText(kConsoleChannel, userFilePath);  // from UserDir in Config.Ra
  channels.WritePlain(kConsoleChannel, {"\" no existe", ".", "\x07"}, true);
  console.WriteDiagnostic(DiagnosticLine(userFilePath, {probe.hostName, probe.reason}),
                          Severity::kFailure);
  return EndRun(files, channels, kExitUserFileMissing);
}

// Says which file or directory the run uses where several match a part of a name without
// regard to case.
void WarnOfNamesakes(Console& console, std::string_view subject,
                     const std::vector<NameChoice>& namesakes) {
  for (const NameChoice& choice : namesakes) {
    console.WriteDiagnostic(NamesakeWarning(subject, choice), Severity::kWarning);
  }
}

// The settings, and a word on the standard error when there is no Config.Ra: a run started in
// the wrong directory then says so, whatever happens next.
SiteSettings ReadSettings(Files& files, Console& console, Channels& channels) {
  SiteSettings settings = ReadSiteSettings(files);
  if (!settings.source) {
    console.WriteDiagnostic(MissingConfigNotice(files.WorkingDirectory()), Severity::kWarning);
    return settings;
  }
  WarnOfNamesakes(console, kConfigFileName, settings.sourceNamesakes);
  // A truncated copy or a wrong file: its settings read as empty, the night goes on.
  if (!settings.tooShort.empty()) {
    console.WriteDiagnostic(ShortConfigWarning(settings), Severity::kWarning);
  }
  // A file of another layout: its settings are as read, but the sysop should hear of it.
  if (auto odd = FindOddSettings(settings)) {
    console.WriteDiagnostic(OddConfigWarning(settings, *odd), Severity::kWarning);
  }
  channels.ProtectInput(*settings.source);
  return settings;
}

void WriteReports(Files& files, Console& console, Channels& channels, const RankTable& table,
                  const SiteSettings& settings, const SystemDirectory& systemDir, RunState& state) {
  auto showProgress = [&channels, &state, &systemDir](std::string_view name) {
    state.subject = name;
    state.reports.push_back({std::string(name), systemDir.LocalName(name)});
    ShowProgress(channels, name);
  };
  // The reports' directories: their files are new each night, only the way to them is found.
  std::string firstReport = systemDir.LocalName(settings.outputDir + "Ranking.Asc");
  Found folder = files.Look(dos_names::DirectoryPart(firstReport), Access::kWay);
  WarnOfNamesakes(console, settings.outputDir, folder.namesakes);
  WideFields wideFields;
  auto noteWideField = [&wideFields](const WideField& field) { wideFields.Note(field); };
  auto tellWideFields = [&wideFields, &console] {
    for (const Diagnostic& line : wideFields.TakeWarnings()) {
      console.WriteDiagnostic(line, Severity::kWarning);
    }
  };
  ReportInputs inputs{console,
                      channels,
                      table,
                      settings.outputDir,
                      settings.bbsName,
                      showProgress,
                      [&systemDir](std::string_view name) { return systemDir.LocalName(name); },
                      noteWideField};
  for (ReportVariant variant : {ReportVariant::kPlain, ReportVariant::kAnsi}) {
    WriteCategoryReport(inputs, variant);
  }
  tellWideFields();
  for (ReportVariant variant : {ReportVariant::kPlain, ReportVariant::kAnsi}) {
    WriteSummaryReport(inputs, variant);
  }
  tellWideFields();
}

int RunSequence(Files& files, Console& console, Channels& channels, RunState& state) {
  channels.OpenForOutput(kConsoleDevice, kConsoleChannel);
  WriteBanner(channels);
  state.subject = kConfigFileName;
  SiteSettings settings = ReadSettings(files, console, channels);
  SystemDirectory systemDir(settings.systemDir);
  if (!files.OpensDriveNames()) state.mapping = systemDir;
  // The error line names the user file as stored; the host is given the name it can open.
  std::string userFilePath = UserFilePath(settings.userDir);
  std::string userFile = systemDir.LocalName(userFilePath);
  state.subject = userFilePath;
  Found probe = ProbeUserFile(files, userFile);
  if (!probe.readable) {
    if (state.Unmapped(probe.hostName)) {
      probe.reason = systemDir.WhyUnmapped(probe.hostName);
    } else if (!probe.present) {
      probe.reason = NotFoundReason(probe.reason, userFilePath);
    }
    return ExitForMissingUserFile(files, console, channels, userFilePath, probe);
  }
  WarnOfNamesakes(console, userFilePath, probe.namesakes);
  RankTable table;
  UserFileScan scan = ScanUserFile(files, userFile, table);
  channels.ProtectInput(scan.identity);
  // Almost always a broken copy or restore: tonight's reports replace good ones with empty
  // tables, which the sysop should hear of.
  if (!scan.anyUser) {
    console.WriteDiagnostic(
        DiagnosticLine(userFilePath,
                       {probe.hostName, "no user beyond the first record: every table is empty"}),
        Severity::kWarning);
  }
  if (scan.leftOver > 0) {
    console.WriteDiagnostic(
        PartialRecordWarning(userFilePath, probe.hostName, scan.records, scan.leftOver),
        Severity::kWarning);
  }
  WriteReports(files, console, channels, table, settings, systemDir, state);
  channels.WritePlain(kConsoleChannel, {}, true);
  state.subject.clear();  // the end of the run concerns every report
  return EndRun(files, channels, kExitComplete);
}

// A failure that the program did not raise itself: no file is concerned, what failed is.
int UnforeseenFailure(Console& console, Channels& channels, std::string reason) {
  RunFailure failure(FailureCode::kUnprintableError, SourceLocation::current(),
                     {"", std::move(reason)});
  return FailureReport(console, channels, failure, "");
}

}  // namespace

RunEnd RunToEnd(Files& files, Console& console) {
  Channels channels(files, console);
  RunState state;
  int status = kExitFailure;
  try {
    status = RunSequence(files, console, channels, state);
  } catch (const RunFailure& failure) {
    status = FailureReport(console, channels, state.Explained(failure), state.SubjectOf(failure));
  } catch (const std::bad_alloc&) {
    status = UnforeseenFailure(console, channels, "out of memory");
  } catch (const std::exception& e) {
    status = UnforeseenFailure(console, channels, e.what());
  }
  return {status, std::move(state.reports)};
}

}  // namespace galdern
