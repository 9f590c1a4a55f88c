// The four settings taken from the BBS configuration file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"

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
  std::vector<ShortSetting> tooShort;       // in the order of Setting; empty for a whole file
  std::vector<NameChoice> sourceNamesakes;  // the other files its name matches
};

// What makes the settings of a file long enough for them look like no configuration at all, as
// those of a file of another layout do (another release of the BBS package, a text file, random
// bytes): all four empty, a folder that holds a byte no DOS name holds, or a folder with no
// separator. Judged by what they hold, never by the file's size.
struct OddSettings {
  enum class Kind { kAllEmpty, kNoName, kNoSeparator };
  Kind kind;
  Setting setting = Setting::kOutputDir;  // the folder, for kNoName and kNoSeparator
};
std::optional<OddSettings> FindOddSettings(const SiteSettings& settings);

// The text of one setting.
const std::string& SettingText(const SiteSettings& settings, Setting setting);

// Reads the settings from the configuration file in the current directory. A missing file reads
// as an empty one: all four settings are empty. Nothing is written or created.
SiteSettings ReadSiteSettings(Files& files);

}  // namespace galdern
