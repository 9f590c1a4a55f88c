#include "host/patience.h"

#include <gtest/gtest.h>

#include <thread>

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

// A lock still held when the wait ends, and one a dry run finds held now, with the holder where
// the system names one.
TEST(LockWordsTest, TheHolderIsNamedWhereKnown) {
  using std::chrono::milliseconds;
  EXPECT_EQ(LockedWords("", milliseconds(10'000)), "locked by another program for 10 seconds");
  EXPECT_EQ(LockedWords("pid 4242, dosemu", milliseconds(250)),
            "locked by another program (pid 4242, dosemu) for 250 ms");
  EXPECT_EQ(LockedNowWords("", milliseconds(10'000)),
            "locked by another program now; the night would wait 10 seconds for it");
  EXPECT_EQ(LockedNowWords("pid 7, sh", milliseconds(1'000)),
            "locked by another program (pid 7, sh) now; the night would wait 1 second for it");
}

// What is left of a wait is never less than nothing, however long ago it ended.
TEST(DeadlineTest, WhatIsLeftEndsAtZero) {
  Deadline over(std::chrono::milliseconds(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(over.Passed());
  EXPECT_EQ(over.Left(), std::chrono::nanoseconds::zero());
  Deadline later(std::chrono::seconds(60));
  EXPECT_FALSE(later.Passed());
  EXPECT_GT(later.Left(), std::chrono::seconds(59));
  EXPECT_LE(later.Left(), std::chrono::seconds(60));
}

}  // namespace
}  // namespace galdern
