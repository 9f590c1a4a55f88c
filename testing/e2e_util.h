// Runs the built program in temporary BBS directories, as a sysop would.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/console_text.h"
#include "testing/fixture.h"

namespace galdern::e2e {

namespace fs = std::filesystem;
using namespace kit;

// The words of GALDERN_RUNNER, the emulator that runs the programs under test ("wine", or
// "qemu-aarch64"); none for a program of this machine.
inline std::vector<std::string> Runner() {
  std::vector<std::string> words;
  const char* runner = std::getenv("GALDERN_RUNNER");
  std::string_view rest = runner ? runner : "";
  while (!rest.empty()) {
    std::size_t end = std::min(rest.find(' '), rest.size());
    if (end > 0) words.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return words;
}

// A program under test: the file that the environment variable names (run by the runner), or
// the one this build made.
inline std::vector<std::string> CommandFor(const char* variable, const char* built) {
  std::vector<std::string> command = Runner();
  const char* binary = std::getenv(variable);
  command.push_back(binary && *binary ? binary : built);
  return command;
}

inline std::vector<std::string> ProgramCommand() {
  return CommandFor("GALDERN_BINARY", GALDERN_BINARY);
}

// The program under test is a Windows program run by Wine: POSIX-only situations (file modes
// for another user, mount namespaces, fcntl locks, the terminal key prompt) do not apply.
inline bool UnderWine() {
  const char* runner = std::getenv("GALDERN_RUNNER");
  return runner && std::string_view(runner).find("wine") != std::string_view::npos;
}

// The program under test is another CPU's build run by qemu-user, which keeps the first
// real-time signals for itself.
inline bool UnderQemu() {
  const char* runner = std::getenv("GALDERN_RUNNER");
  return runner && std::string_view(runner).find("qemu") != std::string_view::npos;
}

#define SKIP_UNDER_WINE()                                                 \
  do {                                                                    \
    if (UnderWine()) GTEST_SKIP() << "a POSIX situation; not under Wine"; \
  } while (0)

// A fresh BBS directory that anyone may enter, so that an unprivileged run can use it too.
using BbsDir = TempDir;

// How the run's standard output is: a pipe read to its end, closed, a pipe whose reader went,
// a non-blocking pipe full for half a second, a pipe full for good that nobody reads while the
// run lasts (a stuck log reader), blocking or not, or a terminal whose output is stopped (Ctrl-S)
// while the run lasts.
enum class Console {
  kPipe,
  kClosed,
  kReaderGone,
  kFullNonBlocking,
  kStuck,
  kStuckNonBlocking,
  kStoppedTerminal
};

struct RunOptions {
  Console console = Console::kPipe;
  bool unprivileged = false;  // as the user nobody when the tests run as root
  bool inputClosed = false;   // standard input closed instead of /dev/null
  std::string shell;          // run this sh script instead; $GALDERN is the program
  // What the caller leaves the run with: signals blocked (the program itself, even beneath the
  // shell) or ignored, and a watchdog timer (ITIMER_REAL, which outlives exec) of that many
  // milliseconds.
  std::vector<int> blockedSignals;
  std::vector<int> ignoredSignals;
  int watchdogMilliseconds = 0;
  // What /proc/sys/fs/protected_hardlinks reads for the run, whatever the machine's setting: a
  // file bound over it in a mount namespace of the run's own (root only; the run may still be
  // unprivileged).
  std::optional<std::string> protectedHardlinks;
};

struct RunResult {
  int status = -1;
  std::string console;
  // The lines of standard error that the program wrote ("galdern: ..."): the warnings of counters
  // too wide for their columns apart, since the sample users have some.
  std::string errors;
  std::string wideFields;
  std::string rawErrors;  // every byte of standard error, as a log receives it
  double cpuSeconds = 0;  // user and system time of the run and what it waited for
};

// What a run did, for the message of a failed assertion on its output: its status, and every
// byte of its standard error and of its console.
inline std::string WhatHappened(const RunResult& run) {
  auto block = [](const std::string& bytes) {
    if (bytes.empty()) return std::string("(nothing)\n");
    return bytes.ends_with('\n') ? bytes : bytes + "\n(no line end)\n";
  };
  return "\nthe run ended with status " + std::to_string(run.status) + "\nits standard error:\n" +
         block(run.rawErrors) + "its console:\n" + block(run.console);
}

// What a test's shell writes to standard error when a state it waits for never comes; RunGaldern
// fails the test with the line, which names the state.
inline constexpr std::string_view kNeverCame = "galdern-test: never came: ";

inline bool RunningAsRoot() { return geteuid() == 0; }

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline std::string Quoted(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    text += text.empty() ? "'" : " '";
    text += word + "'";
  }
  return text;
}

// The copies of the program that earlier test processes of this account left when they ended
// without their exit handlers (a crash, a timeout's kill): each is named by its process's pid,
// and one whose process is gone is removed.
inline void RemoveCopiesOfEndedTests(const fs::path& temp, std::string_view prefix) {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(temp, ignored)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const std::string pid = name.substr(prefix.size());
    struct stat info = {};
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos ||
        lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid() || fs::exists("/proc/" + pid, ignored)) {
      continue;
    }
    fs::remove_all(entry.path(), ignored);
  }
}

// A copy of the program that the user nobody may run, wherever the build tree is (a clone
// under /root is closed to other users).
inline std::string ProgramForAnyone() {
  static constexpr std::string_view kPrefix = "galdern-e2e-bin-";
  static const fs::path dir =
      fs::temp_directory_path() / (std::string(kPrefix) + std::to_string(getpid()));
  static const std::string copy = [] {
    RemoveCopiesOfEndedTests(fs::temp_directory_path(), kPrefix);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                             fs::perms::group_read | fs::perms::others_read);
    fs::copy_file(ProgramCommand().back(), dir / "galdern", fs::copy_options::overwrite_existing);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    });
    return (dir / "galdern").string();
  }();
  return copy;
}

// Binds a file that holds value over the kernel's fs.protected_hardlinks, in a new mount
// namespace of the calling process; false when it cannot.
inline bool SetProtectedHardlinks(const std::string& value) {
  char name[] = "/tmp/galdern-sysctl-XXXXXX";
  int file = mkstemp(name);
  if (file < 0) return false;
  bool written = write(file, value.data(), value.size()) == static_cast<ssize_t>(value.size());
  close(file);
  bool bound = written && unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount(name, "/proc/sys/fs/protected_hardlinks", nullptr, MS_BIND, nullptr) == 0;
  unlink(name);
  return bound;
}

[[noreturn]] inline void ExecChild(const fs::path& dir, const RunOptions& options) {
  if (options.protectedHardlinks && !SetProtectedHardlinks(*options.protectedHardlinks)) {
    _exit(125);
  }
  std::vector<std::string> command = ProgramCommand();
  if (options.unprivileged && RunningAsRoot()) command.back() = ProgramForAnyone();
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (options.unprivileged && RunningAsRoot()) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
  }
  if (!options.shell.empty()) {
    // The shell would unblock them: the program gets them blocked from a helper of the kit
    // ($GALDERN_BLOCKING, also what starts a tracer, whose injected faults the helper must not
    // meet), and $GALDERN_PROGRAM is the program alone.
    std::vector<std::string> blocking;
    if (!options.blockedSignals.empty()) {
      std::string numbers;
      for (int signal : options.blockedSignals) {
        numbers += (numbers.empty() ? "" : ",") + std::to_string(signal);
      }
      blocking = {GALDERN_BLOCK_SIGNALS_BINARY, numbers};
    }
    setenv("GALDERN_BLOCKING", Quoted(blocking).c_str(), 1);
    setenv("GALDERN_PROGRAM", Quoted(command).c_str(), 1);
    command.insert(command.begin(), blocking.begin(), blocking.end());
    setenv("GALDERN", Quoted(command).c_str(), 1);
    command = {"/bin/sh", "-c", options.shell};
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : options.blockedSignals) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  for (int signal : options.ignoredSignals) ::signal(signal, SIG_IGN);
  if (options.watchdogMilliseconds > 0) {
    struct itimerval watchdog = {
        {0, 0},
        {options.watchdogMilliseconds / 1000, (options.watchdogMilliseconds % 1000) * 1000}};
    setitimer(ITIMER_REAL, &watchdog, nullptr);
  }
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  closefrom(STDERR_FILENO + 1);  // the run gets the three standard descriptors, as from a shell
  execvp(argv[0], argv.data());
  _exit(127);
}

// The lines of a captured standard error that the program wrote itself, the wide-field warnings
// apart: an emulator (Wine) or a tool in a test's shell may add its own.
inline void ReadProgramLines(std::FILE* captured, RunResult& result) {
  std::rewind(captured);
  char raw[4096];
  for (std::size_t got; (got = std::fread(raw, 1, sizeof raw, captured)) > 0;) {
    result.rawErrors.append(raw, got);
  }
  for (std::size_t start = 0; start < result.rawErrors.size();) {
    std::size_t end = std::min(result.rawErrors.find('\n', start), result.rawErrors.size() - 1);
    std::string text = result.rawErrors.substr(start, end + 1 - start);
    start = end + 1;
    std::erase(text, '\r');  // Windows ends them in CR LF
    if (!text.starts_with("galdern: ")) continue;
    bool wide = text.find(") is wider than its column; ") != std::string::npos;
    (wide ? result.wideFields : result.errors) += text;
  }
}

// Waits, five seconds at most, until the process is blocked in poll (a Windows program under
// Wine waits otherwise: there, half a second); false when it never was.
[[nodiscard]] inline bool WaitUntilPolling(pid_t pid) {
  if (UnderWine()) {
    usleep(500'000);
    return true;
  }
  for (int waited = 0; waited < 5000; waited += 5) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    call >> number;
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    if (number == SYS_ppoll) return true;
    usleep(5'000);
  }
  return false;
}

inline RunResult RunGaldernOnce(const BbsDir& dir, const RunOptions& options) {
  if (options.unprivileged && RunningAsRoot()) ProgramForAnyone();  // copied before the fork
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "could not start the run: pipe: " << std::strerror(errno);
    return {};
  }
  std::FILE* errors = std::tmpfile();
  if (errors == nullptr) {
    ADD_FAILURE() << "could not start the run: tmpfile: " << std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return {};
  }
  std::size_t filled = 0;
  bool stuck = options.console == Console::kStuck ||
               options.console == Console::kStuckNonBlocking ||
               options.console == Console::kStoppedTerminal;
  int master = -1, terminal = -1;
  if (options.console == Console::kStoppedTerminal) {
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "could not start the run: openpty: " << std::strerror(errno);
      close(out[0]);
      close(out[1]);
      std::fclose(errors);
      return {};
    }
    tcflow(terminal, TCOOFF);
  }
  if (options.console == Console::kFullNonBlocking || stuck) {
    fcntl(out[1], F_SETPIPE_SZ, 4096);
    fcntl(out[1], F_SETFL, O_NONBLOCK);
    for (char filler[512] = {}; write(out[1], filler, sizeof filler) > 0;) filled += sizeof filler;
    if (options.console == Console::kStuck) fcntl(out[1], F_SETFL, 0);
  }
  Child child("the run", [&] {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    if (options.inputClosed) close(STDIN_FILENO);
    dup2(fileno(errors), STDERR_FILENO);
    if (options.console == Console::kClosed) {
      close(STDOUT_FILENO);
    } else if (options.console == Console::kStoppedTerminal) {
      dup2(terminal, STDOUT_FILENO);
    } else {
      dup2(out[1], STDOUT_FILENO);
    }
    close(out[0]);
    close(out[1]);
    close(null);
    if (options.console == Console::kReaderGone) {
      // The reader goes first: a pipe without one shows POLLERR at its write end.
      struct pollfd gone = {STDOUT_FILENO, POLLOUT, 0};
      for (int i = 0; i < 500 && !(gone.revents & POLLERR); ++i) poll(&gone, 1, 10);
    }
    ExecChild(dir.path(), options);
  });
  close(out[1]);
  auto closeTerminal = [&] {
    if (terminal < 0) return;
    tcflush(terminal, TCOFLUSH);  // what the stopped terminal never showed
    close(terminal);
    close(master);
    terminal = master = -1;
  };
  RunResult result;
  if (!child.started()) {
    closeTerminal();
    close(out[0]);
    std::fclose(errors);
    return result;
  }
  struct rusage usage = {};
  if (stuck) {
    // Read only once the run has ended.
    child.Wait(&usage);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
  }
  if (options.console == Console::kReaderGone) {
    close(out[0]);
  } else {
    // The console stays full until the run waits for room on it (blocked in poll), so that
    // the lines it writes then meet a full console.
    if (options.console == Console::kFullNonBlocking && !WaitUntilPolling(child.pid())) {
      ADD_FAILURE() << "the run never blocked in poll on its full console";
    }
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
      result.console.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    result.console.erase(0, filled);
  }
  if (child.running()) child.Wait(&usage);
  closeTerminal();
  int status = child.status();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  ReadProgramLines(errors, result);
  std::fclose(errors);
  for (std::size_t at = 0; (at = result.rawErrors.find(kNeverCame, at)) != std::string::npos;) {
    std::size_t end = result.rawErrors.find('\n', at);
    ADD_FAILURE() << result.rawErrors.substr(at, end - at);
    at = end;
  }
  return result;
}

// Whether Wine never started the program: its loader says it failed to start it, or handed it
// to the shell's ShellExecuteEx, which could not start it either; the program itself wrote
// nothing. Under load Wine now and then fails so (on two processors, about once in a suite).
inline bool WineNeverStartedIt(const RunResult& run) {
  return UnderWine() && run.status == 1 && run.errors.empty() &&
         (run.rawErrors.find("wine: failed to start") != std::string::npos ||
          run.console.find("ShellExecuteEx failed") != std::string::npos);
}

// Runs the program in dir as options say. A plain run that Wine never started is started again,
// twice at most: nothing ran, so nothing changed. A run through a test's shell is not, since
// its script may have done more than start the program.
inline RunResult RunGaldern(const BbsDir& dir, const RunOptions& options = {}) {
  for (int start = 1;; ++start) {
    RunResult run = RunGaldernOnce(dir, options);
    if (start == 3 || !options.shell.empty() || !WineNeverStartedIt(run)) return run;
    std::printf("galdern-test: Wine did not start the program (start %d): %s%s", start,
                run.rawErrors.c_str(), run.console.c_str());
  }
}

// A shell command that runs the program under strace with the given options (its output to
// `log`). The program gets ASAN_OPTIONS=detect_leaks=0: LeakSanitizer cannot work in a traced
// process and would end a sanitized build's run with status 1.
inline std::string Traced(const std::string& options, const std::string& log = "/dev/null") {
  return "eval \"ASAN_OPTIONS=detect_leaks=0 $GALDERN_BLOCKING strace -qq -o " + log + " " +
         options + " $GALDERN_PROGRAM\"";
}

// Which call of `call` (a system call's name) is the last whose traced line holds `text`, in a
// run of the program in dir beneath strace, counted as strace's `inject=CALL:when=N` counts that
// call; 0 when none holds it. The run must complete, or the test fails.
inline int LastTracedCall(const BbsDir& dir, const std::string& call, const std::string& text) {
  const std::string trace = dir.path().string() + ".trace";
  RunResult run = RunGaldern(dir, {.shell = Traced("-e trace=" + call + " -e signal=none", trace)});
  std::istringstream lines(kit::ReadFile(trace));
  fs::remove(trace);
  if (run.status != 0) {
    ADD_FAILURE() << "the run traced for " << call << " ended with status " << run.status;
    return 0;
  }
  int place = 0, last = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(call + "(")) continue;
    ++place;
    if (line.find(text) != std::string::npos) last = place;
  }
  return last;
}

// How the kernel's table of locks (/proc/locks) names a file, with a space either side:
// " 08:01:123456 ", its device's major and minor number in hex and its inode. The device is
// part of it: another file system (a tmpfs, a FUSE mount of another test) may have a file of the
// same inode number.
inline std::string LockTableName(const fs::path& file) {
  struct stat info = {};
  if (stat(file.c_str(), &info) != 0) ADD_FAILURE() << file << ": " << std::strerror(errno);
  char name[64];
  std::snprintf(name, sizeof name, " %02x:%02x:%llu ", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return name;
}

// A shell command that waits, 30 seconds at most, until `condition` (a shell test) holds, so that
// a test acts once the run has reached that point, however slow the machine; otherwise it says
// that `state` never came, and the test fails.
inline std::string WaitUntil(const std::string& condition, const std::string& state,
                             int seconds = 30) {
  return "tries=0; until " + condition + "; do [ $tries -ge " + std::to_string(seconds * 100) +
         " ] && { echo '" + std::string(kNeverCame) + state +
         "' >&2; break; }; sleep 0.01; tries=$((tries + 1)); done";
}

// A shell command that waits until the kernel's table of locks lists at least `count` locks held
// or asked for on `file` (a run's blocked request is a line too).
inline std::string WaitForLocksOn(const fs::path& file, int count) {
  return WaitUntil("[ \"$(grep -c '" + LockTableName(file) + "' /proc/locks)\" -ge " +
                       std::to_string(count) + " ]",
                   std::to_string(count) + " locks on " + file.filename().string());
}

// A shell command that waits until one reading of the kernel's table of locks lists at least
// `count` locks on `file`, and keeps that reading's lines of it in `into` (a name in the shell's
// directory). A single reading may miss a lock: the kernel hands the table over a page at a time,
// and entries drop out of a reading where other programs let go of theirs meanwhile.
inline std::string ListLocksOn(const fs::path& file, int count, const std::string& into) {
  return WaitUntil("{ grep '" + LockTableName(file) + "' /proc/locks > " + into +
                       "; [ \"$(wc -l < " + into + ")\" -ge " + std::to_string(count) + " ]; }",
                   std::to_string(count) + " locks on " + file.filename().string() + " listed");
}

// A shell command that waits until the file (a name in the shell's directory) is there.
inline std::string WaitForFile(const std::string& name) {
  return WaitUntil("[ -e '" + name + "' ]", name + " there");
}

// A shell command that runs the script (sh, without a single quote) in a mount namespace of its
// own, so that what it mounts is gone with it and the machine sees none of it.
inline std::string InMountNamespace(const std::string& script) {
  if (script.find('\'') != std::string::npos) ADD_FAILURE() << "a single quote in: " << script;
  return "exec unshare -m --propagation private /bin/sh -c '" + script + "'";
}

// Runs the program with a time limit, so that a run that waits for ever fails the test instead
// of holding it.
inline RunResult RunWithin(const BbsDir& dir, int seconds) {
  return RunGaldern(dir, {.shell = "eval \"timeout " + std::to_string(seconds) + " $GALDERN\""});
}

// Another Windows program (testing/hold_file.cpp, beside the program under test) that holds a
// file of dir open without sharing, from its construction, once it said so, to its end.
class HeldByWindowsProgram {
 public:
  HeldByWindowsProgram(const fs::path& dir, const std::string& file) {
    fs::path holder = fs::path(ProgramCommand().back()).parent_path() / "hold_file.exe";
    int toHolder[2], fromHolder[2];
    if (pipe(toHolder) != 0 || pipe(fromHolder) != 0) {
      ADD_FAILURE() << "could not start the Windows holder: pipe: " << std::strerror(errno);
      return;
    }
    holding_.emplace("the Windows holder", [&] {
      dup2(toHolder[0], STDIN_FILENO);
      dup2(fromHolder[1], STDOUT_FILENO);
      close(toHolder[1]);
      close(fromHolder[0]);
      if (chdir(dir.c_str()) != 0) _exit(126);
      execlp("wine", "wine", holder.c_str(), file.c_str(), static_cast<char*>(nullptr));
    });
    close(toHolder[0]);
    close(fromHolder[1]);
    release_ = toHolder[1];
    char said[8] = {};
    held_ = read(fromHolder[0], said, 4) == 4 && std::string_view(said) == "held";
    close(fromHolder[0]);
    if (!held_) ADD_FAILURE() << "the Windows holder never held " << file;
  }
  HeldByWindowsProgram(const HeldByWindowsProgram&) = delete;
  HeldByWindowsProgram& operator=(const HeldByWindowsProgram&) = delete;
  ~HeldByWindowsProgram() {
    if (release_ >= 0) close(release_);  // its standard input ends: it lets go and ends
    if (holding_) holding_->Wait();
  }
  bool held() const { return held_; }

 private:
  std::optional<kit::Child> holding_;
  int release_ = -1;
  bool held_ = false;
};

// What the console of the program under test shows of code page 437 console bytes, on every
// host: each byte as its character in UTF-8, line ends kept, the bell only for a terminal or a
// console (no pipe or file of these tests is one) and 0xFF never.
inline std::string AsShown(std::string_view cp437) {
  std::string shown;
  for (std::size_t start = 0; start <= cp437.size();) {
    std::size_t end = std::min(cp437.find("\r\n", start), cp437.size());
    std::string piece(cp437.substr(start, end - start));
    std::erase(piece, '\x07');
    std::erase(piece, '\xFF');
    shown += kit::FromCp437(piece);
    if (end == cp437.size()) break;
    shown += "\r\n";
    start = end + 2;
  }
  return shown;
}

// The console of a run that fails at the report file after `before` complete ones.
inline std::string FailedAt(int before, const std::string& outputDir, std::string_view message) {
  std::string console(kOpening);
  for (int i = 0; i <= before; ++i) console += Progress(outputDir + kReports[i]);
  return console + ReportLine(message);
}

// "dd/mm/yyyy" of the local date now.
inline std::string TodayStamp() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d/%m/%Y", &local);
  return text;
}

// Config.Ra with the three settings and users.bbs in the BBS directory.
inline void LayOut(const BbsDir& dir, const kit::ConfigFixture& config,
                   const std::vector<kit::UserFixture>& users = kit::GoldenUsers(),
                   const std::string& usersFile = "users.bbs") {
  dir.Write("Config.Ra", kit::EncodeConfig(config));
  dir.Write(usersFile, kit::EncodeUserFile(users));
}

// A socket file at path, as a daemon leaves one: bound, then closed.
inline void MakeSocket(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
}

// A file's bytes and modification time, to show that a run left it alone.
struct FileState {
  std::string bytes;
  fs::file_time_type modified;
  bool operator==(const FileState&) const = default;
};

// The bytes of a regular file only: a FIFO or a device is never opened.
inline FileState StateOf(const fs::path& path) {
  std::error_code missing;
  bool regular = fs::is_regular_file(path, missing);
  return {regular ? kit::ReadFile(path) : std::string(), fs::last_write_time(path, missing)};
}

}  // namespace galdern::e2e
