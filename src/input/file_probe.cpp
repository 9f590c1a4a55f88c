/*
 * Cuts a path at its first 0 byte, then to 79 bytes, before the host probes it.
 */
#include "input/file_probe.h"

namespace galdern {

ReadProbe ProbeUserFile(Host& host, std::string_view path) {
  constexpr std::size_t kNameRoom = 79;
  std::string_view name = path.substr(0, path.find('\0')).substr(0, kNameRoom);
  // A path that starts with a 0 byte also ends here.
  if (name.empty()) return {false, "", "an empty name"};
  return host.ProbeForReading(name);
}

}  // namespace galdern
