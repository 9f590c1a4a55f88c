// make_users RECORDS DIRECTORY [rising|sawtooth]: a BBS directory with a Config.Ra and a users.bbs
// of RECORDS records of believable, varied users, for the benchmark; with "rising", the worst
// input instead: every counter rises with the record, so that each user enters every column at its
// top; with "sawtooth", counters that rise from one run of 128 records to the next but fall within
// each run, so that every run's first users enter every column and the rest are lost to them.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "testing/fixture.h"

int main(int argc, char** argv) {
  std::string_view kind = argc == 4 ? argv[3] : "";
  bool rising = kind == "rising";
  bool sawtooth = kind == "sawtooth";
  if (argc != 3 && !rising && !sawtooth) {
    std::fprintf(stderr, "usage: make_users RECORDS DIRECTORY [rising|sawtooth]\n");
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
    if (rising || sawtooth) {
      auto value = static_cast<std::int32_t>(rising ? r + 1 : (r / 128 + 1) * 128 - r % 128);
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
