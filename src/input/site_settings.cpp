#include "input/site_settings.h"

#include <array>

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
  std::unique_ptr<File> config = host.OpenOrCreateForReading(kConfigFileName);
  SiteSettings settings;
  settings.outputDir = ReadField<61>(*config, 812);
  settings.userDir = ReadField<61>(*config, 995);
  settings.bbsName = ReadField<31>(*config, 1258);
  settings.systemDir = ReadField<61>(*config, 1056);
  settings.source = config->Identity();
  settings.sourceCreated = config->WasCreated();
  config->Close();
  return settings;
}

}  // namespace galdern
