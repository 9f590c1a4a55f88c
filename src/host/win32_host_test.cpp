#include "host/win32_host.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/test_util.h"

namespace galdern {
namespace {

using namespace std::chrono_literals;

// Reads refused, as a node's lock of a record refuses them: so many more, or until a moment.
// Wine does not enforce byte-range locks on ReadFile, so the refusal stands in for one. g_reads
// counts the reads asked for.
int g_refusedReads = 0;
std::chrono::steady_clock::time_point g_refusedUntil;
int g_reads = 0;

BOOL WINAPI ReadUnderLock(HANDLE file, LPVOID into, DWORD size, LPDWORD got, LPOVERLAPPED at) {
  ++g_reads;
  if (g_refusedReads > 0 || std::chrono::steady_clock::now() < g_refusedUntil) {
    if (g_refusedReads > 0) --g_refusedReads;
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  return ReadFile(file, into, size, got, at);
}

// A user file of one record in a folder of the test's own, opened by files of that patience
// whose reads go through ReadUnderLock.
class Win32HostTest : public ::testing::Test {
 protected:
  std::unique_ptr<File> OpenUserFile(std::chrono::milliseconds patience) {
    kit::WriteFile("users.bbs", "record");
    files_ = MakeWin32Files({.lock = patience}, ReadUnderLock);
    return files_->Open("users.bbs", Access::kRead);
  }

 private:
  kit::CurrentTempDir dir_;
  std::unique_ptr<Files> files_;
};

TEST_F(Win32HostTest, AByteRangeLockMetWhileReadingIsWaitedForThenFails) {
  std::unique_ptr<File> file = OpenUserFile(300ms);
  char into[6];
  g_refusedReads = 10;  // about 50 ms of refusals
  EXPECT_EQ(file->ReadAt(0, into), 6u);
  EXPECT_EQ(std::string(into, 6), "record");
  EXPECT_EQ(g_refusedReads, 0);

  g_refusedReads = 1'000'000;  // held for good
  auto start = std::chrono::steady_clock::now();
  try {
    file->ReadAt(0, into);
    ADD_FAILURE() << "read under a lock held for good";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kPermissionDenied);
    EXPECT_EQ(failure.detail().reason, "locked by another program for 300 ms");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  g_refusedReads = 0;
  file->Close();
}

// The wait for a record another program has locked sleeps between its tries: a lock let go
// after 200 ms is asked for some tens of times, not thousands.
TEST_F(Win32HostTest, TheWaitForALockedRecordSleepsBetweenItsTries) {
  std::unique_ptr<File> file = OpenUserFile(5s);
  char into[6];
  g_reads = 0;
  g_refusedUntil = std::chrono::steady_clock::now() + 200ms;
  EXPECT_EQ(file->ReadAt(0, into), 6u);
  EXPECT_GE(std::chrono::steady_clock::now(), g_refusedUntil);
  EXPECT_GT(g_reads, 1);
  EXPECT_LE(g_reads, 100) << "the wait spun";
  file->Close();
}

}  // namespace
}  // namespace galdern
