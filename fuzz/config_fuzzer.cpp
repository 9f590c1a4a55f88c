// Config.Ra of any bytes and any length: the four settings are at most 60, 60, 60 and 30 bytes
// and equal the counted text of each zero-extended field.
#include <cstdlib>

#include "fuzz_check.h"
#include "input/site_settings.h"
#include "testing/memory_host.h"

namespace {

using galdern::fuzz::Check;

std::string Expected(const std::string& file, std::size_t offset, std::size_t room) {
  std::string field = file.substr(std::min(offset, file.size()), room + 1);
  field.resize(room + 1, '\0');
  std::size_t count = static_cast<unsigned char>(field[0]);
  return field.substr(1, std::min(count, room));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  galdern::kit::MemoryHost host;
  std::string& file = host.files.stored["Config.Ra"];
  file.assign(reinterpret_cast<const char*>(data), size);
  galdern::SiteSettings settings = galdern::ReadSiteSettings(host.files);
  Check(settings.outputDir.size() <= 60 && settings.userDir.size() <= 60 &&
        settings.systemDir.size() <= 60 && settings.bbsName.size() <= 30);
  // The offsets stated on their own, apart from config_format.h, as the fixtures do.
  Check(settings.outputDir == Expected(file, 812, 60));
  Check(settings.userDir == Expected(file, 995, 60));
  Check(settings.bbsName == Expected(file, 1258, 30));
  Check(settings.systemDir == Expected(file, 1056, 60));
  Check(file.size() == size);  // never written
  return 0;
}
