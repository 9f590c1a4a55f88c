// A BBS on a NAS share, whose file system keeps fcntl locks and flocks in one lock space (NFS,
// SMB): a FUSE stand-in with those rules, mounted in a mount namespace of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <tuple>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

// The BBS lives in share/ and is seen through mnt/, where the run starts. With the parameter
// true the run sees a kernel without open-file-description locks (before Linux 3.15): it takes
// the classic lock of its process, which the share keeps in one space with its flock, so that
// the run's own two locks must not refuse each other there.
class NasShare : public ::testing::Test {
 protected:
  explicit NasShare(bool classicLocks) : classicLocks_(classicLocks) {}

  void SetUp() override {
    SKIP_UNDER_WINE();
    if (classicLocks_ && UnderQemu()) GTEST_SKIP() << "the preload library is this machine's";
    if (std::string_view(GALDERN_NFS_FS_BINARY).empty()) {
      GTEST_SKIP() << "built without libfuse3 (Debian's libfuse3-dev): no NAS stand-in";
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse on this machine";
    if (!RunningAsRoot()) GTEST_SKIP() << "a mount namespace of its own needs root";
    fs::create_directories(dir / "share/txt");
    fs::create_directory(dir / "mnt");
    kit::WriteFile(dir / "share/Config.Ra", kit::EncodeConfig({"TXT\\", "", "Mi BBS"}));
    kit::WriteFile(dir / "share/users.bbs", kit::EncodeUserFile(kit::GoldenUsers()));
  }

  // Mounts the share, runs `before` and then the program in mnt/, and unmounts it again; the
  // run and how long it took.
  std::pair<RunResult, double> RunOnShare(const std::string& before = "") {
    const std::string galdern = classicLocks_ ? "env LD_PRELOAD=" GALDERN_NO_OFD_LOCKS_LIBRARY
                                                " ASAN_OPTIONS=verify_asan_link_order=0 $GALDERN"
                                              : "$GALDERN";
    const std::string script =
        "exec unshare --mount --propagation private sh -c '"
        "\"" GALDERN_NFS_FS_BINARY
        "\" share mnt & fs=$!; tries=0; "
        "until mountpoint -q mnt; do tries=$((tries+1)); "
        "[ $tries -lt 400 ] || exit 99; sleep 0.025; done; " +
        before + " cd mnt; eval \"" + galdern +
        "\"; status=$?; cd ..; "
        "[ -z \"${holder:-}\" ] || { kill $holder; wait $holder; }; "
        "umount mnt; wait $fs; exit $status'";
    auto start = std::chrono::steady_clock::now();
    RunResult run = RunGaldern(dir, {.shell = script});
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {run, took.count()};
  }

  // What `before` runs for another program that holds `file` with a lock of that kind (fcntl,
  // flock, ofd) for 30 seconds: started, and waited for until it says it holds it.
  static std::string Holding(const std::string& kind, const std::string& file) {
    return "\"" GALDERN_HOLD_LOCK_BINARY "\" " + kind + " '" + file +
           "' 30 > held & holder=$!; "
           "tries=0; until [ -s held ]; do tries=$((tries+1)); "
           "[ $tries -lt 500 ] && kill -0 $holder || exit 98; "
           "sleep 0.01; done; ";
  }

  // The run met the holder's lock on Inicial.Asc, waited ten seconds and failed there, naming
  // the holder (always, or where the system says who it is), with the categories written.
  void ExpectHeldInicialFailed(const RunResult& run, double took, bool holderNamed) {
    EXPECT_EQ(kit::ReadFile(dir / "held"), "held\n");
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(2, "TXT\\", "Permission denied")))
        << WhatHappened(run);
    const std::string holder =
        holderNamed ? " \\(pid [0-9]+, [^)]+\\)" : "( \\(pid [0-9]+, [^)]+\\))?";
    EXPECT_THAT(run.errors, ::testing::MatchesRegex(
                                "galdern: TXT\\\\Inicial\\.Asc \\(txt/Inicial\\.Asc\\): locked by "
                                "another program" +
                                holder + " for 10 seconds\n"))
        << WhatHappened(run);
    EXPECT_GE(took, 9.5);
    EXPECT_LT(took, 25);
    EXPECT_GT(fs::file_size(dir / "share/txt/Ranking.Ans"), 8000u);
  }

  BbsDir dir;

 private:
  bool classicLocks_;
};

std::string KernelName(bool classicLocks) {
  return classicLocks ? "ClassicLocks" : "OpenFileLocks";
}

class NasShareTest : public NasShare, public ::testing::WithParamInterface<bool> {
 protected:
  NasShareTest() : NasShare(GetParam()) {}
};

// Each kernel, and each kind of lock that another program holds.
class NasShareLockTest : public NasShare,
                         public ::testing::WithParamInterface<std::tuple<bool, const char*>> {
 protected:
  NasShareLockTest() : NasShare(std::get<0>(GetParam())) {}
};

TEST_P(NasShareTest, AWholeBbsOnTheShareCompletes) {
  BbsDir local;
  fs::create_directory(local / "txt");
  LayOut(local, {"TXT\\", "", "Mi BBS"});
  ASSERT_EQ(RunGaldern(local).status, 0);
  auto [run, took] = RunOnShare();
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(CompleteConsole("TXT\\"))) << WhatHappened(run);
  EXPECT_EQ(run.errors, "") << WhatHappened(run);
  EXPECT_LT(took, 5) << "the run waited for its own locks";
  for (const char* report : kReports) {
    std::string path = std::string("txt/") + report;
    EXPECT_EQ(kit::ReadFile(dir / "share" / path), local.Read(path)) << path;
  }
  EXPECT_FALSE(fs::exists(dir / "mnt/txt")) << "the share was not unmounted";
  // What the run learnt of the share's locks left nothing there.
  for (const auto& entry : fs::directory_iterator(dir / "share/txt")) {
    std::string name = entry.path().filename();
    EXPECT_TRUE(std::find(std::begin(kReports), std::end(kReports), name) != std::end(kReports))
        << name;
  }
}

// The run learns the share's lock space from its own locks alone: where nothing new can be made in
// the report folder (a full one here; one the run may not write, or another account's file in
// the way, are the same to it), the reports that are there are written at once.
TEST_P(NasShareTest, AReportFolderWhereNothingCanBeMadeCompletes) {
  auto [run, took] = RunOnShare(
      "{ mount -t tmpfs -o nr_inodes=5 galdern-full share/txt && "
      "for r in Ranking.Asc Ranking.Ans Inicial.Asc Inicial.Ans; do touch share/txt/$r; done && "
      "! touch share/txt/more 2>/dev/null; } || { umount mnt; wait $fs; exit 97; }; ");
  ASSERT_NE(run.status, 97) << "no full folder: " << WhatHappened(run);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors, "") << WhatHappened(run);
  EXPECT_LT(took, 5) << "the run waited for its own locks";
}

// Another program's lock on a report there, of each kind, is waited for, and the run fails when
// it is still held after ten seconds; the categories written before stay whole.
TEST_P(NasShareLockTest, AnotherProgramsLockOnAReportIsWaitedForThenFails) {
  kit::WriteFile(dir / "share/txt/Inicial.Asc", "old");
  auto [run, took] = RunOnShare(Holding(std::get<1>(GetParam()), "mnt/txt/Inicial.Asc"));
  // A holder on this machine is named; one on another host of the share would not be.
  ExpectHeldInicialFailed(run, took, false);
  EXPECT_EQ(kit::ReadFile(dir / "share/txt/Inicial.Asc"), "old");
}

// A report linked out of the share to a file of this machine that another program holds with a
// classic lock: what the share's locks are like says nothing of that file's, and the run waits
// for the lock and fails, leaving the file as it was.
TEST_P(NasShareTest, AReportLinkedOutOfTheShareToAHeldFileIsWaitedForThenFails) {
  const fs::path local = dir / "local/Inicial.Asc";
  fs::create_directory(local.parent_path());
  kit::WriteFile(local, "old");
  fs::create_symlink(local, dir / "share/txt/Inicial.Asc");
  auto [run, took] = RunOnShare(Holding("fcntl", local.string()));
  ExpectHeldInicialFailed(run, took, true);
  EXPECT_EQ(kit::ReadFile(local), "old");
}

INSTANTIATE_TEST_SUITE_P(EachKernel, NasShareTest, ::testing::Bool(),
                         [](const auto& info) { return KernelName(info.param); });

INSTANTIATE_TEST_SUITE_P(EachKernelAndLock, NasShareLockTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values("flock", "fcntl", "ofd")),
                         [](const auto& info) {
                           return KernelName(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param);
                         });

}  // namespace
}  // namespace galdern::e2e
