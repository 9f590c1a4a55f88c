/*
 * Probes a table of names in a temporary folder and checks which ones are reported readable.
 * Around the loop it compares the process's descriptor count and the user file's write time, then
 * counts the folder's entries, to show that probing leaves no trace.
 */
#include "input/file_probe.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_util.h"

namespace galdern {
namespace {

// The handles the process holds, where the host lists them.
std::size_t OpenDescriptors() {
  if (!std::filesystem::exists("/proc/self/fd")) return 0;
  // The iterator's own descriptor is counted too, alike in both calls, so it cancels out when they
  // are compared. Without /proc both counts are 0 and that comparison proves nothing.
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

TEST(UserFileProbeTest, PresentOnlyForAFileThatOpensForReading) {
  kit::CurrentTempDir dir;
  kit::TestHost host;
  std::filesystem::create_directories("msg/sub");
  kit::WriteFile("msg/USERS.BBS", "x");
  std::string longName(79, 'n');
  kit::WriteFile(longName, "");
  const bool kPresent = true, kAbsent = false;
  // The explicit lengths keep the 0 bytes that a plain literal would end at.
  const std::pair<std::string, bool> cases[] = {
      {"msg\\users.bbs", kPresent},
      {"MSG/Users.Bbs", kPresent},
      {"users.bbs", kAbsent},
      {"", kAbsent},
      {"msg\\sub", kAbsent},  // a directory
      {std::string("msg\\users.bbs\0junk", 18), kPresent},
      {std::string("\0msg\\users.bbs", 14), kAbsent},
      {longName + "-beyond-the-79th-byte", kPresent},
      {"e:\\bbs\\msg\\users.bbs", kAbsent},  // a drive this host lacks
      {"msg|users.bbs", kAbsent},
  };
  std::size_t before = OpenDescriptors();
  auto was = std::filesystem::last_write_time("msg/USERS.BBS");
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(ProbeUserFile(host.files, path).readable, expected) << kit::Readable(path);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(std::filesystem::last_write_time("msg/USERS.BBS"), was);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2) << "nothing created";
}

}  // namespace
}  // namespace galdern
