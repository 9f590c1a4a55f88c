// The four settings taken from the BBS configuration file.
#pragma once

#include <optional>
#include <string>

#include "host/host.h"

namespace galdern {

inline constexpr std::string_view kConfigFileName = "Config.Ra";

struct SiteSettings {
  std::string outputDir;  // prefix of the report file names, used as stored
  std::string userDir;    // prefix of "users.bbs", used as stored
  std::string bbsName;
  std::string systemDir;               // the BBS's DOS name of the current directory; never shown
  std::optional<FileIdentity> source;  // the file they were read from; none when it is missing
};

// Reads the settings from the configuration file in the current directory. A missing file reads
// as an empty one: all four settings are empty. Nothing is written or created.
SiteSettings ReadSiteSettings(Host& host);

}  // namespace galdern
