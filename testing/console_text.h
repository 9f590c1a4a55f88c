// The console texts of a run as the tests expect them, in code page 437: the same for the
// unit tests of the run and for the end-to-end tests of the program.
#pragma once

#include <regex>
#include <string>
#include <string_view>

namespace galdern::kit {

inline constexpr std::string_view kOpening =
    "\r\nGALDERN - Ranking de Usuarios v4.0  [para RemoteAccess v2.x]\r\n"
    "          Los m\xA0s activos de tu BBS, hoy.\r\n\r\n";

inline constexpr const char* kReports[] = {"Ranking.Asc", "Ranking.Ans", "Inicial.Asc",
                                           "Inicial.Ans"};

inline std::string Progress(std::string_view name) {
  return " \xFE Generando... " + std::string(name) + "\r\n";
}

// The nine lines of a complete run.
inline std::string CompleteConsole(std::string_view outputDir) {
  std::string console(kOpening);
  for (const char* report : kReports) console += Progress(std::string(outputDir) + report);
  return console + "\r\n";
}

// A failure report line, its location masked.
inline std::string ReportLine(std::string_view message) {
  return "\r\n" + std::string(message) + " in module GALDERN  at address ####:####\r\n";
}

// Failure locations differ from build to build: "####:####" for both groups, or only for the
// line, so that a test can still check which source file failed.
inline std::string MaskLocations(const std::string& console) {
  static const std::regex kLocation(" at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  return std::regex_replace(console, kLocation, " at address ####:####\r\n");
}
inline std::string MaskLines(const std::string& console) {
  static const std::regex kLocation(" at address ([0-9A-F]{4}):[0-9A-F]{4}\r\n");
  return std::regex_replace(console, kLocation, " at address $1:####\r\n");
}

}  // namespace galdern::kit
