// The test kit itself, where a mistake would reach beyond the test: a helper that cannot start
// its child fails its test, saying so, and never signals or reaps a process it did not start
// (a kill of pid -1 as root reaches every process of the machine).
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "testing/e2e_util.h"
#include "testing/lock_holder.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Run directly rather than through ctest, the suite stops at once when the program it runs is
// not there, saying so, instead of failing every test with an empty console.
class ProgramUnderTest : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string program = ProgramCommand().back();
    if (fs::exists(program)) return;
    std::fprintf(stderr,
                 "galdern_end_to_end_tests: the program under test, %s, does not exist: build it, "
                 "or set GALDERN_BINARY to a program that does\n",
                 program.c_str());
    std::exit(2);
  }
};
[[maybe_unused]] const auto* const kProgramCheck =
    ::testing::AddGlobalTestEnvironment(new ProgramUnderTest);

// Run by the test below only, beneath strace, which lets this process start one child (its
// own, which must outlive everything else here) and refuses every later one.
TEST(KitTest, DISABLED_UnderARefusedFork) {
  Child own("the test's own process", [] {
    for (;;) pause();
  });
  ASSERT_TRUE(own.started());
  {
    BbsDir dir;
    dir.Write("users.bbs", "");
    LockHolder lock(dir / "users.bbs", 0, 0, 10s);
    EXPECT_FALSE(lock.held());
    LeaseHolder lease(dir / "users.bbs", false, 0ms);
    EXPECT_FALSE(lease.held());
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, -1) << WhatHappened(run);
  }
  int status = 0;
  bool alive = kill(own.pid(), 0) == 0 && waitpid(own.pid(), &status, WNOHANG) == 0;
  std::printf("%s\n", alive ? "the test's own process lives"
                            : "the test's own process was signalled or reaped");
}

// A state a test's shell waits for that never comes fails the test, naming the state, and the
// script goes on (its run is still waited for); one that comes says nothing.
TEST(KitTest, AShellWaitForAStateThatNeverComesFailsTheTest) {
  BbsDir dir;
  EXPECT_NONFATAL_FAILURE(
      RunGaldern(dir, {.shell = WaitUntil("false", "the sky falling", 1) + "; exit 7"}),
      "never came: the sky falling");
  RunResult run = RunGaldern(dir, {.shell = "touch here; " + WaitForFile("here") + "; exit 7"});
  EXPECT_EQ(run.status, 7) << WhatHappened(run);
  EXPECT_EQ(run.rawErrors, "") << WhatHappened(run);
}

// A failed assertion on a run's output shows the whole run: its status, every byte of its
// standard error (a line without its end named as such) and of its console.
TEST(KitTest, AFailedAssertionOnARunShowsTheWholeRun) {
  BbsDir dir;
  RunResult run = RunGaldern(dir, {.shell = "printf 'out\\n'; printf 'one\\ntwo' >&2; exit 3"});
  EXPECT_NONFATAL_FAILURE(
      EXPECT_EQ(run.status, 0) << WhatHappened(run),
      "the run ended with status 3\nits standard error:\none\ntwo\n(no line end)\n"
      "its console:\nout\n");
  RunResult quiet = RunGaldern(dir, {.shell = "exit 0"});
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(quiet.status, 1) << WhatHappened(quiet),
                          "status 0\nits standard error:\n(nothing)\nits console:\n(nothing)\n");
}

// A plain run that Wine failed to start is started again; one through a test's shell, or one that
// keeps failing, is not hidden. The stand-in for Wine fails its first starts as Wine's loader
// does, then runs the program.
TEST(KitTest, ARunWineFailedToStartIsStartedAgain) {
  if (std::getenv("GALDERN_RUNNER") != nullptr) GTEST_SKIP() << "stands in for the runner";
  BbsDir dir, wine;
  LayOut(dir, {"", "", "Mi BBS"});
  const fs::path starts = wine / "starts";
  wine.Write("wine", "#!/bin/sh\necho x >> '" + starts.string() + "'\n[ $(wc -l < '" +
                         starts.string() +
                         "') -gt \"$FAILED_STARTS\" ] && exec \"$@\"\n"
                         "echo 'wine: failed to start L\"Z:\\\\galdern.exe\"' >&2; exit 1\n");
  fs::permissions(wine / "wine", fs::perms::owner_all);
  setenv("GALDERN_RUNNER", (wine / "wine").c_str(), 1);
  setenv("FAILED_STARTS", "2", 1);
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(wine.Read("starts"), "x\nx\nx\n");
  fs::remove(starts);
  setenv("FAILED_STARTS", "3", 1);
  run = RunGaldern(dir);
  EXPECT_EQ(run.status, 1) << WhatHappened(run);
  EXPECT_EQ(wine.Read("starts"), "x\nx\nx\n") << "started more than three times";
  fs::remove(starts);
  setenv("FAILED_STARTS", "1", 1);
  run = RunGaldern(dir, {.shell = "eval \"$GALDERN\""});
  EXPECT_EQ(run.status, 1) << "a shell's run started again" << WhatHappened(run);
  unsetenv("GALDERN_RUNNER");
  unsetenv("FAILED_STARTS");
}

// A copy of the program left by a test process that ended without its exit handlers is removed
// by the next; a copy of a process that lives, or a name that only looks like one, stays.
TEST(KitTest, CopiesOfTheProgramLeftByEndedTestsAreRemoved) {
  TempDir temp;
  pid_t ended = 0;
  {
    Child child("a test process that ends", [] { _exit(0); });
    ASSERT_TRUE(child.started());
    ended = child.pid();
    child.Wait();
  }
  const std::string prefix = "galdern-e2e-bin-";
  const std::string gone = prefix + std::to_string(ended), lives = prefix + "1",
                    odd = prefix + "1x", file = prefix + "2";
  for (const std::string& name : {gone, lives, odd}) {
    fs::create_directory(temp / name);
    temp.Write(name + "/galdern", "program");
  }
  temp.Write(file, "not a copy");
  RemoveCopiesOfEndedTests(temp.path(), prefix);
  EXPECT_FALSE(temp.Has(gone));
  EXPECT_TRUE(temp.Has(lives + "/galdern"));
  EXPECT_TRUE(temp.Has(odd + "/galdern"));
  EXPECT_TRUE(temp.Has(file));
}

// The caller's blocked signals reach a program that a test's shell starts (dash unblocks them
// all): the helper that starts it blocks them again.
TEST(KitTest, BlockedSignalsReachTheProgramBeneathTheShell) {
  BbsDir dir;
  RunResult run =
      RunGaldern(dir, {.shell = "set -- $GALDERN; eval \"$1 $2 grep SigBlk /proc/self/status\"",
                       .blockedSignals = {SIGURG, SIGALRM}});
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  const unsigned long long mask = (1ull << (SIGURG - 1)) | (1ull << (SIGALRM - 1));
  char expected[64];
  std::snprintf(expected, sizeof expected, "SigBlk:\t%016llx\n", mask);
  EXPECT_EQ(run.console, expected) << WhatHappened(run);
}

TEST(KitTest, HelpersThatCannotStartTheirChildFailAndTouchNoOtherProcess) {
  // A pid namespace of its own: a helper's mistake cannot reach the machine's processes.
  std::string unshare = "unshare --pid --fork --kill-child";
  if (std::system((unshare + " true 2>/dev/null").c_str()) != 0) {
    unshare = "unshare --user --map-root-user --pid --fork --kill-child";
    if (std::system((unshare + " true 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "no pid namespace here";
    }
  }
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  TempDir dir;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string refused = "clone,clone3,fork,vfork";
  // The namespace's first process starts a process beside the test, then the test beneath
  // strace, and says whether that process outlived it.
  const std::string script =
      "sleep 60 & beside=$!; "
      "ASAN_OPTIONS=detect_leaks=0 timeout 30 strace -f -qq -o /dev/null -e trace=" +
      refused + " -e inject=" + refused + ":error=EAGAIN:when=2+ '" + self +
      "' --gtest_also_run_disabled_tests --gtest_filter=KitTest.DISABLED_UnderARefusedFork"
      " > inner.txt 2>&1; echo $? > status.txt; "
      "if kill -0 $beside; then echo lives > beside.txt; fi; kill $beside 2>/dev/null; true";
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + unshare + " sh -c '" +
                         std::regex_replace(script, std::regex("'"), "'\\''") + "'")
                            .c_str()),
            0);
  const std::string inner = dir.Read("inner.txt");
  EXPECT_EQ(dir.Read("status.txt"), "1\n") << "the helpers' tests fail, and end: " << inner;
  for (const char* helper : {"the lock holder", "the lease holder", "the run"}) {
    EXPECT_THAT(inner, HasSubstr(std::string("could not start ") + helper +
                                 ": fork: Resource temporarily unavailable"));
  }
  EXPECT_THAT(inner, HasSubstr("the test's own process lives"));
  EXPECT_TRUE(dir.Has("beside.txt")) << "the process beside the test was signalled";
}

}  // namespace
}  // namespace galdern::e2e
