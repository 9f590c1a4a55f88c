// Failures as they happen on a real host: every one ends with its report line and status 2,
// loses nothing written before it and never touches the BBS's own files.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>

#include <fstream>
#include <memory>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;

// Lays out the sample BBS with the given OutputDir and remembers its input files.
class FailingRunTest : public ::testing::Test {
 protected:
  void LayOutWith(const std::string& outputDir) {
    LayOut(dir, {outputDir, "", "Mi BBS"});
    config = StateOf(dir / "Config.Ra");
    users = StateOf(dir / "users.bbs");
    laidOut = true;
  }
  void TearDown() override {
    if (!laidOut) return;  // skipped
    EXPECT_TRUE(StateOf(dir / "Config.Ra") == config) << "Config.Ra changed";
    EXPECT_TRUE(StateOf(dir / "users.bbs") == users) << "users.bbs changed";
  }
  // The golden files belong to the same users; their sizes do not depend on the date.
  static std::uintmax_t GoldenSize(const char* report) {
    return fs::file_size(fs::path(GALDERN_GOLDEN_DIR) / report);
  }
  std::uintmax_t PlainCategorySize() const { return GoldenSize("Ranking.Asc"); }
  // Runs as an unprivileged user while the input file holds no permission at all. The mode is
  // given back afterwards, and the file's state taken anew: the test changed it, not the run.
  RunResult RunWithUnreadable(const std::string& name, FileState& state) {
    fs::permissions(dir / name, fs::perms::none);
    RunResult run = RunGaldern(dir, {.unprivileged = true});
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
    state = StateOf(dir / name);
    return run;
  }

  BbsDir dir;
  FileState config, users;
  bool laidOut = false;
};

TEST_F(FailingRunTest, AMissingOutputDirectoryIsPathNotFound) {
  for (std::string outputDir : {"NOWHERE\\", "users.bbs\\"}) {  // the second is a file
    LayOutWith(outputDir);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, outputDir, "Path not found")))
        << WhatHappened(run);
  }
  EXPECT_FALSE(dir.Has("Ranking.Asc"));
}

TEST_F(FailingRunTest, ADirectoryNamedLikeAReportIsAnAccessError) {
  LayOutWith("");
  fs::create_directory(dir / "Ranking.Ans");
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(1, "", "Path/File access error")))
      << WhatHappened(run);
  EXPECT_EQ(fs::file_size(dir / "Ranking.Asc"), PlainCategorySize());
  EXPECT_FALSE(dir.Has("Inicial.Asc"));
}

TEST_F(FailingRunTest, AReadOnlyReportFileIsAnAccessErrorForAnUnprivilegedUser) {
  SKIP_UNDER_WINE();  // Wine running as root writes read-only files too
  LayOutWith("");
  dir.Write("Inicial.Asc", "kept");
  fs::permissions(dir / "Inicial.Asc",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult run = RunGaldern(dir, {.unprivileged = true});
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(2, "", "Path/File access error")))
      << WhatHappened(run);
  EXPECT_EQ(fs::file_size(dir / "Ranking.Asc"), PlainCategorySize());
  EXPECT_TRUE(dir.Has("Ranking.Ans"));
  EXPECT_EQ(dir.Read("Inicial.Asc"), "kept");
  EXPECT_FALSE(dir.Has("Inicial.Ans"));
}

// A report that its folder may not be made in: the line names the folder, since no file is
// there to be refused.
TEST_F(FailingRunTest, AFolderThatMayNotBeWrittenIsNamed) {
  SKIP_UNDER_WINE();
  const std::pair<const char*, std::string> cases[] = {
      {"TXT\\",
       "galdern: TXT\\Ranking.Asc (TXT/Ranking.Asc): Permission denied (the folder TXT "
       "may not be written)\n"},
      {"", "galdern: Ranking.Asc: Permission denied (the current folder may not be written)\n"},
  };
  for (const auto& [outputDir, line] : cases) {
    SCOPED_TRACE(outputDir);
    BbsDir bbs;
    fs::create_directory(bbs / "TXT");
    LayOut(bbs, {outputDir, "", "X"});
    fs::permissions(std::string(outputDir).empty() ? bbs.path() : bbs / "TXT",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    RunResult run = RunGaldern(bbs, {.unprivileged = true});
    fs::permissions(bbs.path(), fs::perms::all);
    fs::permissions(bbs / "TXT", fs::perms::all);
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, outputDir, "Path/File access error")))
        << WhatHappened(run);
    EXPECT_EQ(run.errors, line) << WhatHappened(run);
  }
}

TEST_F(FailingRunTest, NamesThisHostCannotHave) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"Q:\\BBS\\", "Device unavailable"},  // a drive neither host has
      {"TXT|\\", "Bad file name"},
      {"TXT\x01\\", "Bad file name"},
  };
  for (const auto& [outputDir, message] : cases) {
    LayOutWith(outputDir);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, outputDir, message)))
        << WhatHappened(run);
  }
}

TEST_F(FailingRunTest, AnUnreadableUserFileIsAbsent) {
  SKIP_UNDER_WINE();
  LayOutWith("");
  RunResult run = RunWithUnreadable("users.bbs", users);
  EXPECT_EQ(run.status, 1) << WhatHappened(run);
  EXPECT_EQ(run.console, AsShown(std::string(kOpening) +
                                 " ** error: El archivo \"users.bbs\" no existe.\x07\r\n"))
      << WhatHappened(run);
}

TEST_F(FailingRunTest, AnUnreadableConfigRaIsAnAccessError) {
  SKIP_UNDER_WINE();
  LayOutWith("");
  RunResult run = RunWithUnreadable("Config.Ra", config);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console),
            AsShown(std::string(kOpening) + ReportLine("Path/File access error")))
      << WhatHappened(run);
}

// Runs the program in a private mount namespace with the output directory "out" on a tmpfs
// mounted with the given options; afterwards "seen" holds a copy of what was on it. The mount
// ends with the namespace, so nothing stays mounted on this machine.
RunResult RunOnTmpfs(const BbsDir& dir, const std::string& mountOptions) {
  std::string script = "mkdir -p out seen && mount -t tmpfs -o " + mountOptions +
                       " galdern-test out || exit 99; eval \"$GALDERN\"; status=$?; "
                       "cp -a out/. seen/; exit $status";
  return RunGaldern(dir, {.shell = InMountNamespace(script)});
}

bool CanMountTmpfs() { return RunningAsRoot() && std::system("unshare -m true 2>/dev/null") == 0; }

TEST_F(FailingRunTest, AFullDiskInTheThirdPassKeepsTheCategoryFiles) {
  SKIP_UNDER_WINE();
  if (!CanMountTmpfs()) GTEST_SKIP() << "needs root and mount namespaces";
  LayOutWith("OUT\\");
  // Room for the two category files (three 4 KiB pages each) and nothing more.
  RunResult run = RunOnTmpfs(dir, "size=24k");
  ASSERT_NE(run.status, 99) << WhatHappened(run);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(2, "OUT\\", "Disk full")))
      << WhatHappened(run);
  EXPECT_EQ(fs::file_size(dir / "seen/Ranking.Asc"), PlainCategorySize());
  EXPECT_THAT(dir.Read("seen/Ranking.Ans"), HasSubstr(" pulse <Enter>... \x01\r\n"));
  EXPECT_TRUE(dir.Read("seen/Ranking.Ans").ends_with(" pulse <Enter>... \x01\r\n"));
  EXPECT_TRUE(dir.Has("seen/Inicial.Asc"));
  EXPECT_LT(fs::file_size(dir / "seen/Inicial.Asc"), GoldenSize("Inicial.Asc"));
  EXPECT_FALSE(dir.Has("seen/Inicial.Ans"));
}

TEST_F(FailingRunTest, AReadOnlyFileSystemIsPermissionDenied) {
  SKIP_UNDER_WINE();
  if (!CanMountTmpfs()) GTEST_SKIP() << "needs root and mount namespaces";
  LayOutWith("OUT\\");
  RunResult run = RunOnTmpfs(dir, "ro,size=16k");
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(MaskLocations(run.console), AsShown(FailedAt(0, "OUT\\", "Permission denied")))
      << WhatHappened(run);
}

TEST_F(FailingRunTest, AConsoleThatIsGoneDoesNotStopTheRun) {
  for (Console console : {Console::kClosed, Console::kReaderGone}) {
    LayOutWith("");
    RunResult run = RunGaldern(dir, {.console = console});
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(fs::file_size(dir / "Ranking.Asc"), PlainCategorySize());
    EXPECT_EQ(fs::file_size(dir / "Inicial.Ans"), GoldenSize("Inicial.Ans"));
    fs::remove(dir / "Ranking.Asc");
    fs::remove(dir / "Inicial.Ans");
  }
}

// A file that another Windows program holds without sharing is waited for, and refused after
// ten seconds with the words every host and lock has; a held user file is present all the same,
// never "no existe".
TEST_F(FailingRunTest, AFileHeldWithoutSharingByAnotherWindowsProgramIsPermissionDenied) {
  if (!UnderWine()) GTEST_SKIP() << "Windows sharing modes; runs under Wine";
  LayOutWith("");
  const std::pair<const char*, std::string> cases[] = {
      {"Ranking.Asc", FailedAt(0, "", "Permission denied")},
      {"users.bbs", std::string(kOpening) + ReportLine("Permission denied")},
  };
  for (const auto& [held, console] : cases) {
    SCOPED_TRACE(held);
    RunResult run;
    {
      HeldByWindowsProgram holder(dir.path(), held);
      ASSERT_TRUE(holder.held());
      run = RunGaldern(dir);
    }
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(console)) << WhatHappened(run);
    EXPECT_EQ(run.errors,
              "galdern: " + std::string(held) + ": locked by another program for 10 seconds\n")
        << WhatHappened(run);
  }
}

// A directory that cannot be read while a DOS name is matched in it is a failure, never "no such
// entry": nothing is created beside the files the BBS made in capitals.
TEST(DirectoryReadTest, AnUnreadableDirectoryFailsTheLookupAndCreatesNothing) {
  SKIP_UNDER_WINE();
  struct Case {
    const char* situation;
    std::string outputDir;
    bool unlistableBbs, unlistableOut;
    std::string shell;  // how the program is run
    std::string console;
    std::string created;     // what must not appear
    std::string diagnostic;  // names the directory that could not be listed
  };
  const std::string plain = "eval \"$GALDERN\"";
  const Case cases[] = {
      {"the BBS directory may be entered but not listed", "", true, false, plain,
       std::string(kOpening) + ReportLine("Path/File access error"), "Config.Ra",
       "galdern: Config.Ra (.): Permission denied (listing the directory)\n"},
      {"the report directory may be entered but not listed", "OUT\\", false, true, plain,
       FailedAt(0, "OUT\\", "Path/File access error"), "out/Ranking.Asc",
       "galdern: OUT\\Ranking.Asc (out): Permission denied (listing the directory)\n"},
      {"reading the directory fails with EIO", "", false, false,
       Traced("-e trace=getdents64 -e inject=getdents64:error=EIO"),
       std::string(kOpening) + ReportLine("Device I/O error"), "Config.Ra",
       "galdern: Config.Ra (.): Input/output error (listing the directory)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    if (c.shell != plain && std::system("command -v strace >/dev/null") != 0) continue;
    BbsDir dir;
    dir.Write("CONFIG.RA", kit::EncodeConfig({c.outputDir, "", "X"}));
    dir.Write("USERS.BBS", kit::EncodeUserFile(kit::GoldenUsers()));
    fs::create_directory(dir / "out");
    dir.Write("out/RANKING.ASC", "yesterday");
    const auto writeAndEnter = fs::perms::owner_write | fs::perms::owner_exec |
                               fs::perms::group_write | fs::perms::group_exec |
                               fs::perms::others_write | fs::perms::others_exec;
    if (c.unlistableOut) fs::permissions(dir / "out", writeAndEnter);
    if (c.unlistableBbs) fs::permissions(dir.path(), writeAndEnter);
    RunResult run = RunGaldern(dir, {.unprivileged = true, .shell = c.shell});
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "out", fs::perms::all);
    if (!RunningAsRoot() && c.shell == plain && run.status == 0) {
      GTEST_SKIP() << "file modes do not hold here";
    }
    EXPECT_EQ(run.status, 2) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(c.console)) << WhatHappened(run);
    EXPECT_FALSE(dir.Has(c.created)) << "created beside the BBS's own file";
    EXPECT_EQ(dir.Read("out/RANKING.ASC"), "yesterday");
    EXPECT_EQ(run.errors, c.diagnostic) << WhatHappened(run);
  }
}

// The probe says "no existe" only for a user file that is not there or may not be read. When the
// system cannot tell (no memory, no descriptor, a failing device, while listing a directory on
// the way or opening the file) the run fails instead: a sysop told that the file is missing
// might restore an old one over a good one.
TEST(ProbeTest, ASystemThatCannotTellIsAFailureNotAMissingFile) {
  SKIP_UNDER_WINE();
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  struct Case {
    const char* fault;
    std::string trace;  // strace options
    int status;
    std::string last;  // the console's last line
    std::string diagnostic;
  };
  const std::string missing =
      " ** error: El archivo \"e:\\bbs\\msg\\users.bbs\" no existe.\x07\r\n";
  const std::string listing = "galdern: e:\\bbs\\msg\\users.bbs (.): ";
  const std::string opening = "galdern: e:\\bbs\\msg\\users.bbs (Msg/users.bbs): ";
  const Case cases[] = {
      {"no memory to list the BBS directory", "-e inject=getdents64:error=ENOMEM", 2,
       ReportLine("Path/File access error"),
       listing + "Cannot allocate memory (listing the directory)"},
      {"the disk fails while the BBS directory is listed", "-e inject=getdents64:error=EIO", 2,
       ReportLine("Device I/O error"), listing + "Input/output error (listing the directory)"},
      {"the BBS directory may not be listed", "-e inject=getdents64:error=EACCES", 1, missing,
       listing + "Permission denied (listing the directory)"},
      {"no descriptor left to open the user file",
       "-P users.bbs -e trace=openat -e inject=openat:error=EMFILE", 2,
       ReportLine("Too many files"), opening + "Too many open files"},
      {"no descriptor left in the system",
       "-P users.bbs -e trace=openat -e inject=openat:error=ENFILE", 2,
       ReportLine("Too many files"), opening + "Too many open files in system"},
      {"the disk fails at the open", "-P users.bbs -e trace=openat -e inject=openat:error=EIO", 2,
       ReportLine("Device I/O error"), opening + "Input/output error"},
      {"the user file may not be read",
       "-P users.bbs -e trace=openat -e inject=openat:error=EACCES", 1, missing,
       opening + "Permission denied"},
      {"the user file is not there",
       "-P users.bbs -e trace=openat,%%stat -e inject=openat,%%stat:error=ENOENT", 1, missing,
       opening + "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    BbsDir dir;
    // The user file's path is lower-cased: finding Msg takes a listing of the BBS directory.
    fs::create_directory(dir / "Msg");
    dir.Write("Config.Ra", kit::EncodeConfig({"", "E:\\BBS\\MSG\\", "X", "E:\\BBS\\"}));
    dir.Write("Msg/users.bbs", kit::EncodeUserFile(kit::GoldenUsers()));
    RunResult run = RunGaldern(dir, {.shell = Traced(c.trace)});
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(std::string(kOpening) + c.last))
        << WhatHappened(run);
    EXPECT_EQ(run.errors, c.diagnostic + "\n") << WhatHappened(run);
    EXPECT_FALSE(dir.Has("Ranking.Asc"));
  }
}

// A user file that is there but holds no data of its own is refused as such at the scan, never
// reported missing; a directory of that name is no file at all.
TEST(UserFileKindTest, AFifoADeviceOrASocketIsAnAccessErrorAndADirectoryIsMissing) {
  SKIP_UNDER_WINE();
  struct Case {
    const char* kind;
    std::function<void(const fs::path&)> make;
    int status;
    std::string console;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, 2,
       std::string(kOpening) + ReportLine("Path/File access error"),
       "galdern: users.bbs: Permission denied (not a regular file)\n"},
      {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, 2,
       std::string(kOpening) + ReportLine("Path/File access error"),
       "galdern: users.bbs: Permission denied (not a regular file)\n"},
      {"a socket", [](const fs::path& p) { MakeSocket(p); }, 2,
       std::string(kOpening) + ReportLine("Path/File access error"),
       "galdern: users.bbs: Permission denied (not a regular file)\n"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, 1,
       std::string(kOpening) + " ** error: El archivo \"users.bbs\" no existe.\x07\r\n",
       "galdern: users.bbs: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    BbsDir dir;
    dir.Write("Config.Ra", kit::EncodeConfig({"", "", "X"}));
    c.make(dir / "users.bbs");
    RunResult run = RunWithin(dir, 20);
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console), AsShown(c.console)) << WhatHappened(run);
    EXPECT_EQ(run.errors, c.diagnostic) << "the reason of what was found" << WhatHappened(run);
    EXPECT_FALSE(dir.Has("Ranking.Asc"));
  }
}

// A run on a pseudo-terminal: its console is the terminal, both for input and output.
class KeyPromptTest : public FailingRunTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    tcgetattr(terminal, &before);
    before.c_oflag &= static_cast<tcflag_t>(~OPOST);  // see the bytes as the program wrote them
    tcsetattr(terminal, TCSANOW, &before);
  }
  void TearDown() override {
    close(master);
    close(terminal);
    FailingRunTest::TearDown();
  }
  std::unique_ptr<Child> Start(bool outputToTerminal) {
    return std::make_unique<Child>("the run", [this, outputToTerminal] {
      setsid();
      ioctl(terminal, TIOCSCTTY, 0);
      dup2(terminal, STDIN_FILENO);
      if (outputToTerminal) {
        dup2(terminal, STDOUT_FILENO);
      } else {
        int file = open((dir / "console.txt").c_str(), O_WRONLY | O_CREAT, 0644);
        dup2(file, STDOUT_FILENO);
      }
      close(master);
      ExecChild(dir.path(), {});
    });
  }
  // Reads the terminal's output into seen until it holds text, or a few seconds have passed.
  void ReadUntil(std::string& seen, std::string_view text) {
    for (int waited = 0; seen.find(text) == std::string::npos && waited < 100; ++waited) {
      struct pollfd ready = {master, POLLIN, 0};
      if (poll(&ready, 1, 50) > 0) {
        char buffer[512];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) seen.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  void ExpectTerminalRestored() {
    struct termios after;
    tcgetattr(terminal, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
  }
  // Waits, three seconds at most, until the run is in key mode: the terminal's line mode off
  // (past the short pause) and the run blocked in its read of the key.
  bool InKeyMode(pid_t run) {
    for (int waited = 0; waited < 3000; waited += 10) {
      struct termios now;
      tcgetattr(terminal, &now);
      std::ifstream call("/proc/" + std::to_string(run) + "/syscall");
      long number = -1;
      call >> number;
      if (!(now.c_lflag & ICANON) && number == SYS_read) return true;
      usleep(10'000);
    }
    return false;
  }

  int master = -1;
  int terminal = -1;
  struct termios before {};
};

TEST_F(KeyPromptTest, WaitsForOneNewKeyAndRestoresTheTerminal) {
  SKIP_UNDER_WINE();
  LayOutWith("NOWHERE\\");
  ASSERT_EQ(write(master, "typed early", 11), 11);  // before the prompt: thrown away
  // The terminal echoes typed keys while echo is on; let it finish before the run starts, so
  // that the echo cannot land after the prompt.
  std::string seen;
  ReadUntil(seen, "typed early");
  ASSERT_EQ(seen, "typed early");
  std::unique_ptr<Child> run = Start(true);
  ReadUntil(seen, "Hit any key to return to system");
  ASSERT_THAT(seen, HasSubstr("Path not found in module GALDERN  at address "));
  ASSERT_TRUE(InKeyMode(run->pid())) << "took a key typed before the prompt";
  ASSERT_EQ(write(master, "k", 1), 1);
  ASSERT_TRUE(run->EndedWithin(3000));
  EXPECT_EQ(WEXITSTATUS(run->status()), 2);
  ReadUntil(seen, "system\r\n");
  // The key is not echoed: the line ends right after the prompt.
  EXPECT_TRUE(seen.ends_with("\r\nHit any key to return to system\r\n"))
      << ::testing::PrintToString(seen);
  ExpectTerminalRestored();
}

// A job stopped at the prompt (Ctrl-Z) gives the terminal back while it is stopped and takes it
// again when it is continued. The run is started as a job of its own beneath a session leader
// of the test's, as a shell starts it: a stop has effect only in such a process group.
TEST_F(KeyPromptTest, AStoppedWaitGivesTheTerminalBackUntilItGoesOn) {
  SKIP_UNDER_WINE();
  LayOutWith("NOWHERE\\");
  int said[2];
  ASSERT_EQ(pipe(said), 0);
  Child leader("the session leader", [&] {
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    pid_t job = fork();
    if (job < 0) _exit(1);
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);  // a background group may take the terminal only so
      tcsetpgrp(terminal, getpid());
      signal(SIGTTOU, SIG_DFL);
      dup2(terminal, STDIN_FILENO);
      dup2(terminal, STDOUT_FILENO);
      close(master);
      ExecChild(dir.path(), {});
    }
    setpgid(job, job);
    if (write(said[1], &job, sizeof job) != sizeof job) _exit(1);
    int status = 0;
    while (waitpid(job, &status, 0) != job) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
  });
  close(said[1]);
  pid_t job = -1;
  ASSERT_EQ(read(said[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  close(said[0]);
  ASSERT_GT(job, 0);
  std::string seen;
  ReadUntil(seen, "Hit any key to return to system");
  ASSERT_THAT(seen, HasSubstr("Hit any key to return to system"));
  ASSERT_TRUE(InKeyMode(job));
  auto stateOf = [job] {
    std::ifstream stat("/proc/" + std::to_string(job) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    return state;
  };
  // Ctrl-Z, a background read, and Ctrl-Z again: every stop gives the terminal back, not only
  // the first.
  for (int stop : {SIGTSTP, SIGTTIN, SIGTSTP}) {
    SCOPED_TRACE(strsignal(stop));
    kill(job, stop);
    for (int i = 0; i < 100 && stateOf() != "T"; ++i) usleep(20'000);
    ASSERT_EQ(stateOf(), "T") << "the job stopped";
    ExpectTerminalRestored();
    kill(job, SIGCONT);
    EXPECT_TRUE(InKeyMode(job)) << "key mode again";
  }
  ASSERT_EQ(write(master, "k", 1), 1);
  ASSERT_TRUE(leader.EndedWithin(3000)) << "the job went on and took the key";
  EXPECT_EQ(WEXITSTATUS(leader.status()), 2);
  ExpectTerminalRestored();
}

// Whatever signal ends the wait, the terminal gets its echo and line mode back.
class InterruptedKeyPromptTest : public KeyPromptTest, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptedKeyPromptTest, StillRestoresTheTerminal) {
  SKIP_UNDER_WINE();
  const int signal = GetParam() == 0 ? SIGRTMIN : GetParam();  // SIGRTMIN is no constant
  if (GetParam() == 0 && UnderQemu()) GTEST_SKIP() << "the emulator's own, never the program's";
  LayOutWith("NOWHERE\\");
  std::unique_ptr<Child> run = Start(true);
  std::string seen;
  ReadUntil(seen, "Hit any key to return to system");
  ASSERT_THAT(seen, HasSubstr("Hit any key to return to system"));
  ASSERT_TRUE(InKeyMode(run->pid()));
  run->Signal(signal);
  ASSERT_TRUE(run->EndedWithin(3000));
  int status = run->status();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ends by that signal";
  ExpectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(EachEndingSignal, InterruptedKeyPromptTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGTRAP, SIGBUS,
                                           SIGSEGV, SIGFPE, SIGILL, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("SIGRTMIN")
                                                  : "SIG" + std::string(sigabbrev_np(info.param));
                         });

// The bell follows the standard output: a terminal's rings, a log written while the input is a
// terminal gets none.
TEST_F(KeyPromptTest, TheErrorLinesBellRingsOnlyATerminal) {
  SKIP_UNDER_WINE();
  const std::string line = " ** error: El archivo \"nowhere\\users.bbs\" no existe.";
  for (bool outputToTerminal : {true, false}) {
    SCOPED_TRACE(outputToTerminal ? "a terminal" : "a log");
    LayOutWith("");
    dir.Write("Config.Ra", kit::EncodeConfig({"", "NOWHERE\\", "X"}));
    config = StateOf(dir / "Config.Ra");
    std::unique_ptr<Child> run = Start(outputToTerminal);
    std::string seen;
    if (outputToTerminal) ReadUntil(seen, "no existe.");
    ASSERT_TRUE(run->EndedWithin(3000));
    EXPECT_EQ(WEXITSTATUS(run->status()), 1);
    if (outputToTerminal) {
      ReadUntil(seen, " no existe.\a\r\n");
      EXPECT_TRUE(seen.ends_with(line + "\a\r\n")) << ::testing::PrintToString(seen);
    } else {
      std::string log = dir.Read("console.txt");
      EXPECT_THAT(log, HasSubstr(line + "\r\n"));
      EXPECT_EQ(log.find('\a'), std::string::npos) << "a bell in the log";
      fs::remove(dir / "console.txt");
    }
  }
}

TEST_F(KeyPromptTest, NoPromptWhenTheOutputIsAFile) {
  LayOutWith("NOWHERE\\");
  std::unique_ptr<Child> run = Start(false);
  ASSERT_TRUE(run->EndedWithin(3000)) << "waited for a key";
  EXPECT_EQ(WEXITSTATUS(run->status()), 2);
  EXPECT_EQ(MaskLocations(dir.Read("console.txt")),
            AsShown(FailedAt(0, "NOWHERE\\", "Path not found")));
  fs::remove(dir / "console.txt");
}

// A folder of Config.Ra's with letters beyond ASCII that is not found is said to be read as
// code page 437: one the BBS wrote in another DOS code page names another folder. An ASCII one
// that is not found gets no such words.
TEST(NotFoundNameTest, ANameBeyondAsciiThatIsNotFoundSaysHowItIsRead) {
  const std::string hint =
      " (its letters beyond ASCII are read as code page 437: keep the BBS's folder names ASCII)\n";
  struct Case {
    const char* situation;
    kit::ConfigFixture config;
    int status;
    bool hinted;
  };
  const Case cases[] = {
      {"a report folder", {"A\x9AO\\", "", "X"}, 2, true},
      {"the user folder", {"", "M\x99S\\", "X"}, 1, true},
      {"an ASCII report folder", {"AUO\\", "", "X"}, 2, false},
      {"an ASCII user folder", {"", "MOS\\", "X"}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    BbsDir dir;
    LayOut(dir, c.config);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, c.status) << WhatHappened(run);
    EXPECT_EQ(run.errors.ends_with(hint), c.hinted) << WhatHappened(run);
  }
}

}  // namespace
}  // namespace galdern::e2e
