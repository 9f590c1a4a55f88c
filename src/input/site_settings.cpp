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
  config->Close();
  return settings;
}

}  // namespace galdern
