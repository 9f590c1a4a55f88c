#include "input/site_settings.h"

#include <array>

#include "input/config_format.h"
#include "input/counted_text.h"

namespace galdern {
namespace {

// Reads a counted field at offset. Bytes past the end of the file read as 0.
template <std::size_t kSize>
std::string ReadField(File& file, std::uint64_t offset) {
  std::array<char, kSize> field{};
  file.ReadAt(offset, field);
  return std::string(CountedText({field.data(), field.size()}));
}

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

SiteSettings ReadSiteSettings(Host& host) {
  std::unique_ptr<File> config = host.OpenIfPresent(kConfigFileName);
  SiteSettings settings;
  if (!config) return settings;
  using namespace config_format;
  settings.outputDir = ReadField<1 + kDirectoryRoom>(*config, kOutputDirOffset);
  settings.userDir = ReadField<1 + kDirectoryRoom>(*config, kUserDirOffset);
  settings.bbsName = ReadField<1 + kBbsNameRoom>(*config, kBbsNameOffset);
  settings.systemDir = ReadField<1 + kDirectoryRoom>(*config, kSystemDirOffset);
  settings.source = config->Identity();
  settings.sourceHostName = config->HostName();
  settings.sourceLength = config->Size();
  settings.tooShort = SettingsPastEnd(settings.sourceLength);
  config->Close();
  return settings;
}

}  // namespace galdern
