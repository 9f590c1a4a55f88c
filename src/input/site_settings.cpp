#include "input/site_settings.h"

#include <algorithm>
#include <array>

#include "base/dos_names.h"
#include "input/config_format.h"
#include "input/counted_text.h"

namespace galdern {
namespace {

// The bytes of Config.Ra from its first field to the end of its last, read at once, so that the
// fields are one snapshot taken with one call. Bytes past the end of the file read as 0.
class SettingsBytes {
 public:
  explicit SettingsBytes(File& file) { file.ReadAt(kFirst, bytes_); }

  // The counted field at offset, with room for that many bytes of text.
  std::string Field(std::size_t offset, std::size_t room) const {
    return std::string(CountedText({bytes_.data() + (offset - kFirst), 1 + room}));
  }

 private:
  static constexpr std::size_t kFirst =
      std::min({config_format::kOutputDirOffset, config_format::kUserDirOffset,
                config_format::kSystemDirOffset, config_format::kBbsNameOffset});
  static constexpr std::size_t kEnd =
      std::max({config_format::kOutputDirOffset + 1 + config_format::kDirectoryRoom,
                config_format::kUserDirOffset + 1 + config_format::kDirectoryRoom,
                config_format::kSystemDirOffset + 1 + config_format::kDirectoryRoom,
                config_format::kBbsNameOffset + 1 + config_format::kBbsNameRoom});
  std::array<char, kEnd - kFirst> bytes_{};
};

// The settings whose field lies past the end of a file of that length, wholly or in part.
std::vector<ShortSetting> SettingsPastEnd(std::uint64_t length) {
  using namespace config_format;
  struct Field {
    Setting setting;
    std::size_t offset, room;
  };
  constexpr Field kFields[] = {{Setting::kOutputDir, kOutputDirOffset, kDirectoryRoom},
                               {Setting::kUserDir, kUserDirOffset, kDirectoryRoom},
                               {Setting::kBbsName, kBbsNameOffset, kBbsNameRoom},
                               {Setting::kSystemDir, kSystemDirOffset, kDirectoryRoom}};
  std::vector<ShortSetting> past;
  for (const Field& field : kFields) {
    if (length < field.offset + 1 + field.room)
      past.push_back({field.setting, length > field.offset});
  }
  return past;
}

}  // namespace

SiteSettings ReadSiteSettings(Files& files) {
  std::unique_ptr<File> config = files.Open(kConfigFileName, Access::kReadIfPresent);
  SiteSettings settings;
  if (!config) return settings;
  using namespace config_format;
  const SettingsBytes bytes(*config);
  settings.outputDir = bytes.Field(kOutputDirOffset, kDirectoryRoom);
  settings.userDir = bytes.Field(kUserDirOffset, kDirectoryRoom);
  settings.bbsName = bytes.Field(kBbsNameOffset, kBbsNameRoom);
  settings.systemDir = bytes.Field(kSystemDirOffset, kDirectoryRoom);
  settings.source = config->Identity();
  settings.sourceHostName = config->HostName();
  settings.sourceNamesakes = config->found().namesakes;
  settings.sourceLength = config->Size();
  settings.tooShort = SettingsPastEnd(settings.sourceLength);
  config->Close();
  return settings;
}

const std::string& SettingText(const SiteSettings& settings, Setting setting) {
  switch (setting) {
    case Setting::kOutputDir:
      return settings.outputDir;
    case Setting::kUserDir:
      return settings.userDir;
    case Setting::kBbsName:
      return settings.bbsName;
    case Setting::kSystemDir:
      break;
  }
  return settings.systemDir;
}

std::optional<OddSettings> FindOddSettings(const SiteSettings& settings) {
  if (!settings.source || !settings.tooShort.empty()) return std::nullopt;
  using Kind = OddSettings::Kind;
  if (settings.outputDir.empty() && settings.userDir.empty() && settings.bbsName.empty() &&
      settings.systemDir.empty()) {
    return OddSettings{Kind::kAllEmpty};
  }
  for (Setting folder : {Setting::kOutputDir, Setting::kUserDir, Setting::kSystemDir}) {
    const std::string& text = SettingText(settings, folder);
    if (!dos_names::HoldsOnlyNameBytes(text)) return OddSettings{Kind::kNoName, folder};
    if (!text.empty() && std::none_of(text.begin(), text.end(), dos_names::IsSeparator)) {
      return OddSettings{Kind::kNoSeparator, folder};
    }
  }
  return std::nullopt;
}

}  // namespace galdern
