#include "host/posix_accounts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "host/posix_walk.h"

namespace galdern {

std::string AccountName(uid_t uid) {
  // Read by hand rather than through the name service: a static program has none to load.
  Fd passwd(open("/etc/passwd", O_RDONLY | O_CLOEXEC));
  std::string text;
  char buffer[4096];
  for (ssize_t got; passwd && (got = read(passwd.get(), buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string number = std::to_string(uid);
  for (std::string_view rest = text; !rest.empty();) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    // The min serves a last line without a newline, where size() + 1 would exceed what is left.
    rest.remove_prefix(std::min(line.size() + 1, rest.size()));
    // name:password:uid:...
    std::size_t first = line.find(':');
    std::size_t second = first == line.npos ? first : line.find(':', first + 1);
    if (second == line.npos) continue;
    std::size_t third = line.find(':', second + 1);
    // In "root:x:0:0" the colons are at 4, 6 and 8, which leaves "0".
    if (line.substr(second + 1, third - second - 1) == number) {
      return std::string(line.substr(0, first));
    }
  }
  return number;
}

}  // namespace galdern
