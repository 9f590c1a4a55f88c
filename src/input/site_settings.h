// The four settings taken from the BBS configuration file.
#pragma once

#include <string>

#include "host/host.h"

namespace galdern {

inline constexpr std::string_view kConfigFileName = "Config.Ra";

struct SiteSettings {
  std::string outputDir;  // prefix of the report file names, used as stored
  std::string userDir;    // prefix of "users.bbs", used as stored
  std::string bbsName;
  std::string systemDir;       // the BBS's DOS name of the current directory; never shown
  FileIdentity source;         // the file they were read from
  bool sourceCreated = false;  // this run created it, empty
};

// Reads the settings from the configuration file in the current directory, creating it empty
// when it is missing (then all four settings are empty). The file is never written.
SiteSettings ReadSiteSettings(Host& host);

}  // namespace galdern
