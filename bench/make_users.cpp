// make_users RECORDS DIRECTORY [rising]: a BBS directory with a Config.Ra and a users.bbs of
// RECORDS records of believable, varied users, for the benchmark; with "rising", the worst input
// instead: every counter rises with the record, so that each user enters every column at its top.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "testing/fixture.h"

int main(int argc, char** argv) {
  bool rising = argc == 4 && std::string_view(argv[3]) == "rising";
  if (argc != 3 && !rising) {
    std::fprintf(stderr, "usage: make_users RECORDS DIRECTORY [rising]\n");
    return 2;
  }
  long records = std::strtol(argv[1], nullptr, 10);
  std::mt19937 random(2026);
  std::vector<galdern::kit::UserFixture> users;
  for (long r = 0; r < records; ++r) {
    galdern::kit::UserFixture user;
    user.name = "Usuario " + std::to_string(r);
    std::geometric_distribution<std::int32_t> activity(0.002);
    user.calls = activity(random);
    user.uploads = activity(random) / 20;
    user.downloads = activity(random) / 4;
    user.uploadKb = activity(random) * 30;
    user.downloadKb = activity(random) * 90;
    user.messages = static_cast<std::uint16_t>(activity(random) / 2);
    if (rising) {
      auto value = static_cast<std::int32_t>(r + 1);
      user.calls = user.uploads = user.downloads = user.uploadKb = user.downloadKb = value;
      user.messages = static_cast<std::uint16_t>(value);
    }
    users.push_back(user);
  }
  // A BBS's own Config.Ra names the BBS; the reports go beside it.
  galdern::kit::BbsLayout layout;
  layout.config.bbsName = "Mi BBS";
  galdern::kit::WriteBbs(argv[2], layout, users);
  return 0;
}
