#include "host/posix_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_util.h"

namespace galdern {
namespace {

TEST(CheckNameTest, DrivesAndRejectedBytes) {
  const std::pair<std::string_view, NameVerdict> cases[] = {
      {"TXT\\Ranking.Asc", NameVerdict::kUsable},
      {"users.bbs", NameVerdict::kUsable},
      {"/srv/bbs/Ranking.Asc", NameVerdict::kUsable},
      {"..\\txt\\Inicial.Ans", NameVerdict::kUsable},
      {"\x82t\x82\\users.bbs", NameVerdict::kUsable},  // code page letters pass
      {"C:\\RA\\users.bbs", NameVerdict::kDriveLetter},
      {"z:users.bbs", NameVerdict::kDriveLetter},
      {"\\\\server\\share\\users.bbs", NameVerdict::kNetworkName},
      {"//server/share/users.bbs", NameVerdict::kNetworkName},
      {"\\/server", NameVerdict::kNetworkName},
      {"\\srv\\bbs\\users.bbs", NameVerdict::kUsable},  // one separator: the root
      {"TXT|\\Ranking.Asc", NameVerdict::kBadName},
      {"TXT\x01\\Ranking.Asc", NameVerdict::kBadName},
      {"TX:T\\Ranking.Asc", NameVerdict::kBadName},
      {"a*b", NameVerdict::kBadName},
      {"a?b", NameVerdict::kBadName},
      {"a\"b", NameVerdict::kBadName},
      {"a+b", NameVerdict::kBadName},
      {"a,b", NameVerdict::kBadName},
      {"a;b", NameVerdict::kBadName},
      {"a<b", NameVerdict::kBadName},
      {"a=b", NameVerdict::kBadName},
      {"a>b", NameVerdict::kBadName},
      {"a[b", NameVerdict::kBadName},
      {"a]b", NameVerdict::kBadName},
      {std::string_view("a\0b", 3), NameVerdict::kBadName},
  };
  for (const auto& [name, verdict] : cases) {
    EXPECT_EQ(CheckName(name), verdict) << kit::Readable(name);
  }
}

class ResolveNameTest : public ::testing::Test {
 protected:
  kit::CurrentTempDir dir;
};

TEST_F(ResolveNameTest, MatchesExistingPartsIgnoringCaseAndKeepsNewNames) {
  std::filesystem::create_directories("txt/Sub");
  kit::WriteFile("txt/Sub/USERS.BBS", "");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"TXT\\Ranking.Asc", "txt/Ranking.Asc"},
      {"TXT/sub\\users.bbs", "txt/Sub/USERS.BBS"},
      {"txt\\\\SUB\\\\Users.Bbs", "txt/Sub/USERS.BBS"},
      {"missing\\Ranking.Asc", "missing/Ranking.Asc"},
      {"Ranking.Asc", "Ranking.Asc"},
      {".\\TXT\\..\\TXT\\x", "./txt/../txt/x"},
      {"TXT\\", "txt/"},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(LookUpName(name).path, path) << name;
}

TEST_F(ResolveNameTest, AnExactMatchWinsOverOtherSpellings) {
  for (const char* name : {"CONFIG.RA", "Config.Ra", "config.ra"}) kit::WriteFile(name, name);
  EXPECT_EQ(LookUpName("Config.Ra").path, "Config.Ra");
  EXPECT_EQ(LookUpName("config.RA").path, "CONFIG.RA");  // first in byte order
}

TEST_F(ResolveNameTest, AbsoluteNamesStartAtTheRoot) {
  std::filesystem::create_directory("Out");
  std::string absolute = dir.path().string() + "\\OUT\\Inicial.Asc";
  EXPECT_EQ(LookUpName(absolute).path, dir.path().string() + "/Out/Inicial.Asc");
}

}  // namespace
}  // namespace galdern
