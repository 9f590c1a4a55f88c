/*
 * Cuts a path to its usable name and asks the host about that, answering for an empty name itself.
 */
#include "input/file_probe.h"

namespace galdern {

Found ProbeUserFile(Files& files, std::string_view path) {
  constexpr std::size_t kNameRoom = 79;
  std::string_view name = path.substr(0, path.find('\0')).substr(0, kNameRoom);
  if (name.empty()) {
    Found nothing;
    nothing.reason = "an empty name";
    return nothing;
  }
  return files.Look(name, Access::kRead);
}

}  // namespace galdern
