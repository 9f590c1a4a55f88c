#include "run/run.h"

#include <exception>

#include "input/file_probe.h"
#include "input/site_settings.h"
#include "input/system_directory.h"
#include "input/user_file.h"
#include "output/category_report.h"
#include "output/channel.h"
#include "output/summary_report.h"
#include "output/text.h"
#include "ranking/rank_table.h"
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

void ShowProgress(Channels& channels, std::string_view fileName) {
  channels.WritePlain(kConsoleChannel, {" \xFE Generando... "}, false);
  channels.WritePlain(kConsoleChannel, {fileName}, true);
}

// Closes every channel and has the report files put on the disk.
int EndRun(Host& host, Channels& channels, int status) {
  channels.CloseAllChannels();
  host.SyncToDisk();
  return status;
}

int ErrorExit(Host& host, Channels& channels, std::string_view message) {
  channels.WritePlain(kConsoleChannel, {" ** error: ", message, ".", "\x07"}, true);
  return EndRun(host, channels, kExitUserFileMissing);
}

void WriteReports(Host& host, Channels& channels, const RankTable& table,
                  const SiteSettings& settings, const SystemDirectory& systemDir) {
  ReportInputs inputs{host,
                      channels,
                      table,
                      settings.outputDir,
                      settings.bbsName,
                      [&channels](std::string_view name) { ShowProgress(channels, name); },
                      [&systemDir](std::string_view name) { return systemDir.HostName(name); }};
  for (ReportVariant variant : {ReportVariant::kPlain, ReportVariant::kAnsi}) {
    WriteCategoryReport(inputs, variant);
  }
  for (ReportVariant variant : {ReportVariant::kPlain, ReportVariant::kAnsi}) {
    WriteSummaryReport(inputs, variant);
  }
}

int RunSequence(Host& host, Channels& channels) {
  channels.OpenForOutput(kConsoleDevice, kConsoleChannel);
  WriteBanner(channels);
  SiteSettings settings = ReadSiteSettings(host);
  channels.ProtectInput(settings.source);
  SystemDirectory systemDir(settings.systemDir);
  // The error line names the user file as stored; the host is given the name it can open.
  std::string userFilePath = UserFilePath(settings.userDir);
  std::string_view userFile = systemDir.HostName(userFilePath);
  if (FileExists(host, userFile) != kPresent) {
    return ErrorExit(host, channels, Joined({"El archivo \"", userFilePath, "\" no existe"}));
  }
  RankTable table;
  channels.ProtectInput(ScanUserFile(host, userFile, table));
  WriteReports(host, channels, table, settings, systemDir);
  channels.WritePlain(kConsoleChannel, {}, true);
  return EndRun(host, channels, kExitComplete);
}

}  // namespace

std::string UserFilePath(std::string_view userDir) {
  std::string path(userDir);
  path += "users.bbs";
  for (char& c : path) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
  return path;
}

int Run(Host& host) {
  Channels channels(host);
  try {
    return RunSequence(host, channels);
  } catch (const RunFailure& failure) {
    return FailureReport(host, channels, failure);
  } catch (const std::exception&) {
    // Not raised by the program itself (the library ran out of memory, say): still one report.
    return FailureReport(host, channels,
                         RunFailure(FailureCode::kUnprintableError, SourceLocation::current()));
  }
}

}  // namespace galdern
