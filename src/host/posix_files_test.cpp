#include "host/posix_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "testing/lock_holder.h"
#include "testing/test_util.h"

namespace galdern {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kit::ReadFile;
using kit::WriteFile;

using kit::LockKind;

// Another program's lock, stood for by an open file of this process that the host does not know
// of: an open-file-description lock or a flock of another open file refuses the host's as another
// process's would, and so does a classic lock of this process against the host's
// open-file-description lock. No fork: the tests run under qemu-user too.
class OtherLock {
 public:
  OtherLock(const fs::path& file, LockKind kind)
      : fd_(open(file.c_str(), O_RDWR)), held_(fd_ >= 0 && kit::TakeLockOn(fd_, 0, 0, kind)) {}
  ~OtherLock() {
    if (fd_ >= 0) close(fd_);
  }
  OtherLock(const OtherLock&) = delete;
  OtherLock& operator=(const OtherLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

// Whether another lock of that kind on the file is taken at once.
bool AnotherCanLock(const fs::path& file, LockKind kind) { return OtherLock(file, kind).held(); }

// The files with a patience of 100 ms, so that its waits are quick to test.
class PosixFilesTest : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds kPatience = 100ms;
  kit::CurrentTempDir dir;
  std::unique_ptr<Files> files = MakePosixFiles(Patience{kPatience, kPatience});
};

// Both ways of waiting: a blocking request that the host's timer interrupts, and asking again
// every few milliseconds, as the host does where the system has no timer to give.
TEST_F(PosixFilesTest, AnotherProgramsLockIsWaitedForThenRefused) {
  for (bool poll : {false, true})
    for (LockKind kind : {LockKind::kFcntl, LockKind::kOpenFile, LockKind::kFlock}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + (poll ? ", polled" : ", blocking"));
      files = MakePosixFiles(Patience{kPatience, kPatience, poll});
      WriteFile("Ranking.Asc", "old");
      OtherLock lock("Ranking.Asc", kind);
      ASSERT_TRUE(lock.held());
      auto start = std::chrono::steady_clock::now();
      try {
        files->Open("Ranking.Asc", Access::kWrite);
        ADD_FAILURE() << "opened a file another program holds";
      } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.code(), FailureCode::kPermissionDenied);
        EXPECT_EQ(failure.detail().reason, "locked by another program for 100 ms");
      }
      auto took = std::chrono::steady_clock::now() - start;
      EXPECT_GE(took, kPatience);
      EXPECT_LT(took, 2s);
      EXPECT_EQ(ReadFile("Ranking.Asc"), "old");
    }
}

// A brief lock that is let go of during the wait is tested end to end (LockTest), against
// another process: here it would take a second thread, and under qemu-user a thread that lets
// go of a lock does not always wake the emulated process's blocking request.

// A report's locks go with its close, though its descriptor is kept open for the sync.
TEST_F(PosixFilesTest, AReportsLocksGoWithItsClose) {
  std::unique_ptr<File> report = files->Open("Ranking.Asc", Access::kWrite);
  EXPECT_FALSE(AnotherCanLock("Ranking.Asc", LockKind::kFlock));
  EXPECT_FALSE(AnotherCanLock("Ranking.Asc", LockKind::kFcntl));
  report->Close();
  EXPECT_TRUE(AnotherCanLock("Ranking.Asc", LockKind::kFlock));
  EXPECT_TRUE(AnotherCanLock("Ranking.Asc", LockKind::kFcntl));
  files->SyncToDisk();
}

// A file this process has open already is opened again at once, not refused by its own locks,
// so that the channel's identity check can tell it is the same file.
TEST_F(PosixFilesTest, AFileOpenHereOpensAgainWithoutWaiting) {
  WriteFile("users.bbs", "x");
  std::unique_ptr<File> first = files->Open("users.bbs", Access::kRead);
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<File> report = files->Open("users.bbs", Access::kWrite);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience);
  EXPECT_EQ(report->Identity(), first->Identity());
  report->Close();
  first->Close();
  files->SyncToDisk();
}

TEST_F(PosixFilesTest, AReportThatIsADanglingLinkIsCreatedWhereItLeads) {
  fs::create_directory("made");
  fs::create_symlink("made/today.txt", "Ranking.Asc");
  std::unique_ptr<File> report = files->Open("Ranking.Asc", Access::kWrite);
  std::string_view bytes = "hoy";
  EXPECT_EQ(report->Write(bytes), 3u);
  report->Close();
  files->SyncToDisk();
  EXPECT_TRUE(fs::is_symlink("Ranking.Asc"));
  EXPECT_EQ(ReadFile("made/today.txt"), "hoy");
}

// Truncate empties the file and writes start again at its beginning: at once after the open (the
// report's old bytes go), and after writes of its own.
TEST_F(PosixFilesTest, ATruncatedFileIsWrittenFromItsStart) {
  WriteFile("Ranking.Asc", "yesterday's report");
  std::unique_ptr<File> report = files->Open("Ranking.Asc", Access::kWrite);
  report->Truncate();
  EXPECT_EQ(ReadFile("Ranking.Asc"), "");
  EXPECT_EQ(report->Write(std::string_view("today")), 5u);
  EXPECT_EQ(ReadFile("Ranking.Asc"), "today");
  report->Truncate();
  EXPECT_EQ(report->Write(std::string_view("hoy")), 3u);
  EXPECT_EQ(ReadFile("Ranking.Asc"), "hoy");
  report->Truncate();
  report->Truncate();
  EXPECT_EQ(report->Write(std::string_view("ya")), 2u);
  report->Close();
  files->SyncToDisk();
  EXPECT_EQ(ReadFile("Ranking.Asc"), "ya");
}

// A FIFO whose reader takes nothing fails the write after the patience, and later writes (the
// close's) drop their bytes instead of waiting again.
TEST_F(PosixFilesTest, AFullPipeFailsAfterThePatienceOnce) {
  ASSERT_EQ(mkfifo("Ranking.Asc", 0600), 0);
  int reader = open("Ranking.Asc", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  std::unique_ptr<File> report = files->Open("Ranking.Asc", Access::kWrite);
  EXPECT_FALSE(report->IsDiskFile());
  const std::string page(20000, 'x');
  auto start = std::chrono::steady_clock::now();
  try {
    report->Write(page);
    ADD_FAILURE() << "a full pipe took the report";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kDeviceUnavailable);
    EXPECT_EQ(failure.detail().reason, "the pipe stayed full for 100 ms");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, kPatience);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(report->Write(page), page.size());
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience) << "waited a second time";
  report->Close();
  close(reader);
}

TEST_F(PosixFilesTest, ReadingIfPresentGivesNothingForAMissingFileOnly) {
  EXPECT_EQ(files->Open("Config.Ra", Access::kReadIfPresent), nullptr);
  EXPECT_FALSE(fs::exists("Config.Ra")) << "nothing is created";
  WriteFile("CONFIG.RA", "c");
  std::unique_ptr<File> config = files->Open("Config.Ra", Access::kReadIfPresent);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->HostName(), "CONFIG.RA");
  config->Close();
  fs::remove("CONFIG.RA");
  fs::create_directory("Config.Ra");
  EXPECT_THROW(files->Open("Config.Ra", Access::kReadIfPresent), RunFailure)
      << "a directory is no data file";
}

}  // namespace
}  // namespace galdern
