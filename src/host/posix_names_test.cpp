/*
 * Runs CheckName over one table of names and compares each result with the fault expected for it,
 * an empty optional meaning that the name is accepted.
 */
#include "host/posix_names.h"

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace galdern {
namespace {

TEST(CheckNameTest, DrivesAndRejectedBytes) {
  // Position decides some faults: a colon right after a leading letter is a drive ("z:users.bbs"),
  // a later one a bad byte ("TX:T"). Two leading separators in either mix make a network name. The
  // NUL row gives its length, 3, since a plain literal would end at "a" and pass.
  const std::pair<std::string_view, std::optional<NameFault>> cases[] = {
      {"TXT\\Ranking.Asc", std::nullopt},
      {"users.bbs", std::nullopt},
      {"/srv/bbs/Ranking.Asc", std::nullopt},
      {"..\\txt\\Inicial.Ans", std::nullopt},
      {"\x82t\x82\\users.bbs", std::nullopt},  // code page letters pass
      {"C:\\RA\\users.bbs", kDriveName},
      {"z:users.bbs", kDriveName},
      {"\\\\server\\share\\users.bbs", kNetworkName},
      {"//server/share/users.bbs", kNetworkName},
      {"\\/server", kNetworkName},
      {"\\srv\\bbs\\users.bbs", std::nullopt},  // one separator: the root
      {"TXT|\\Ranking.Asc", kBadNameByte},
      {"TXT\x01\\Ranking.Asc", kBadNameByte},
      {"TX:T\\Ranking.Asc", kBadNameByte},
      {"a*b", kBadNameByte},
      {"a?b", kBadNameByte},
      {"a\"b", kBadNameByte},
      {"a+b", kBadNameByte},
      {"a,b", kBadNameByte},
      {"a;b", kBadNameByte},
      {"a<b", kBadNameByte},
      {"a=b", kBadNameByte},
      {"a>b", kBadNameByte},
      {"a[b", kBadNameByte},
      {"a]b", kBadNameByte},
      {std::string_view("a\0b", 3), kBadNameByte},
  };
  for (const auto& [name, fault] : cases) {
    // EXPECT rather than ASSERT, so one failing row does not hide those after it; the name tells
    // which row failed.
    EXPECT_EQ(CheckName(name), fault) << kit::Readable(name);
  }
}

}  // namespace
}  // namespace galdern
