// The four settings taken from the BBS configuration file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace galdern {

inline constexpr std::string_view kConfigFileName = "Config.Ra";

// The settings, in the order a sysop knows them.
enum class Setting { kOutputDir, kUserDir, kBbsName, kSystemDir };

// A setting whose field the file ends before (read as empty) or inside of (cut: read as far as
// the file goes).
struct ShortSetting {
  Setting setting;
  bool cut = false;
  bool operator==(const ShortSetting&) const = default;
};

struct SiteSettings {
  std::string outputDir;  // prefix of the report file names, used as stored
  std::string userDir;    // prefix of "users.bbs", used as stored
  std::string bbsName;
  std::string systemDir;               // the BBS's DOS name of the current directory; never shown
  std::optional<FileIdentity> source;  // the file they were read from; none when it is missing
  std::string sourceHostName;          // its name as the host opened it
  std::uint64_t sourceLength = 0;
  std::vector<ShortSetting> tooShort;  // in the order of Setting; empty for a whole file
};

// Reads the settings from the configuration file in the current directory. A missing file reads
// as an empty one: all four settings are empty. Nothing is written or created.
SiteSettings ReadSiteSettings(Host& host);

}  // namespace galdern
