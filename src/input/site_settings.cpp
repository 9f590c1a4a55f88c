#include "input/site_settings.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/dos_names.h"
#include "input/config_format.h"
#include "input/counted_text.h"

namespace galdern {
namespace {

// Where each setting's counted field lies in Config.Ra: its count byte at offset, then room
// bytes of text.
struct FieldPlace {
  Setting setting;
  std::size_t offset, room;
  constexpr std::size_t End() const { return offset + 1 + room; }
};

// In the order of Setting.
constexpr FieldPlace kFields[] = {
    {Setting::kOutputDir, config_format::kOutputDirOffset, config_format::kDirectoryRoom},
    {Setting::kUserDir, config_format::kUserDirOffset, config_format::kDirectoryRoom},
    {Setting::kBbsName, config_format::kBbsNameOffset, config_format::kBbsNameRoom},
    {Setting::kSystemDir, config_format::kSystemDirOffset, config_format::kDirectoryRoom}};

constexpr bool InSettingOrder() {
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    if (static_cast<std::size_t>(kFields[i].setting) != i) return false;
  }
  return true;
}
static_assert(InSettingOrder());

// The bytes of Config.Ra from its first field to the end of its last, read at once, so that the
// fields are one snapshot taken with one call. Bytes past the end of the file read as 0.
class SettingsBytes {
 public:
  explicit SettingsBytes(File& file) { file.ReadAt(kFirst, bytes_); }

  std::string Field(Setting setting) const {
    const FieldPlace& field = kFields[static_cast<std::size_t>(setting)];
    return std::string(CountedText({bytes_.data() + (field.offset - kFirst), 1 + field.room}));
  }

 private:
  static constexpr std::size_t kFirst = std::ranges::min(kFields, {}, &FieldPlace::offset).offset;
  static constexpr std::size_t kEnd = std::ranges::max(kFields, {}, &FieldPlace::End).End();
  std::array<char, kEnd - kFirst> bytes_{};
};

// The settings whose field lies past the end of a file of that length, wholly or in part.
std::vector<ShortSetting> SettingsPastEnd(std::uint64_t length) {
  std::vector<ShortSetting> past;
  for (const FieldPlace& field : kFields) {
    if (length < field.End()) past.push_back({field.setting, length > field.offset});
  }
  return past;
}

}  // namespace

SiteSettings ReadSiteSettings(Files& files) {
  std::unique_ptr<File> config = files.Open(kConfigFileName, Access::kReadIfPresent);
  SiteSettings settings;
  if (!config) return settings;
  const SettingsBytes bytes(*config);
  settings.outputDir = bytes.Field(Setting::kOutputDir);
  settings.userDir = bytes.Field(Setting::kUserDir);
  settings.bbsName = bytes.Field(Setting::kBbsName);
  settings.systemDir = bytes.Field(Setting::kSystemDir);
  settings.source = config->Identity();
  settings.sourceHostName = config->HostName();
  settings.sourceNamesakes = config->found().namesakes;
  settings.sourceLength = config->Size();
  settings.tooShort = SettingsPastEnd(settings.sourceLength);
  config->Close();
  return settings;
}

// The reference points into settings and is good only as long as that object lives.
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
  // Without this test a missing or empty file, whose texts are all empty, would be reported as
  // kAllEmpty.
  if (!settings.source || !settings.tooShort.empty()) return std::nullopt;
  using Kind = OddSettings::Kind;
  if (settings.outputDir.empty() && settings.userDir.empty() && settings.bbsName.empty() &&
      settings.systemDir.empty()) {
    return OddSettings{Kind::kAllEmpty};
  }
  // The first folder that fails decides, and its bytes are checked before its separators: "M|SG"
  // is kNoName, not kNoSeparator.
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
