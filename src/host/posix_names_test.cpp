/*
 * Checks CheckName against a table of names paired with expected verdicts, from usable paths in
 * either slash style to drives, network prefixes and rejected bytes.
 */
#include "host/posix_names.h"

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace galdern {
namespace {

TEST(CheckNameTest, DrivesAndRejectedBytes) {
  // A colon makes a drive only after a single leading letter: "z:users.bbs" is kDriveLetter,
  // "TX:T" kBadName. The last row passes its length, 3, since a string_view built from the bare
  // literal would stop at the NUL and test just "a".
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
    // EXPECT_EQ carries on after a mismatch, so one run reports every wrong row, and the printed
    // name tells which.
    EXPECT_EQ(CheckName(name), verdict) << kit::Readable(name);
  }
}

}  // namespace
}  // namespace galdern
