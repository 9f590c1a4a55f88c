/*
 * Pins how DescribeWait words a wait: a whole number of seconds is spelled out, singular for one,
 * and other lengths stay in milliseconds, so 1001 ms is not rounded.
 */
#include "host/patience.h"

#include <gtest/gtest.h>

namespace galdern {
namespace {

TEST(DescribeWaitTest, WholeSecondsInWordsAndTheRestInMilliseconds) {
  using std::chrono::milliseconds;
  const std::pair<milliseconds, const char*> cases[] = {
      {milliseconds(10'000), "10 seconds"}, {milliseconds(1'000), "1 second"},
      {milliseconds(2'000), "2 seconds"},   {milliseconds(999), "999 ms"},
      {milliseconds(1'001), "1001 ms"},     {milliseconds(250), "250 ms"},
  };
  for (const auto& [wait, said] : cases) EXPECT_EQ(DescribeWait(wait), said);
}

}  // namespace
}  // namespace galdern
