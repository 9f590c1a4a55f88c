#include "host/posix_terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace galdern {
namespace {

// Restores the terminal when a signal ends or stops the key wait.
struct termios g_savedTerminal;
struct termios g_keyTerminal;  // the terminal as the key wait sets it

void RestoreTerminalAndDie(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A stop (Ctrl-Z, or a background job's terminal access) gives the terminal back as it was,
// stops, and takes it again for the key wait when the job is continued, as full-screen programs
// do.
void RestoreTerminalAndStop(int signal) {
  int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  struct sigaction original = {};
  struct sigaction stopping = {};
  stopping.sa_handler = SIG_DFL;
  sigaction(signal, &stopping, &original);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);  // stops here until SIGCONT
  sigaction(signal, &original, nullptr);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_keyTerminal);
  errno = savedErrno;
}

std::vector<int> StoppingSignals() { return {SIGTSTP, SIGTTIN, SIGTTOU}; }

// Every signal whose default action ends the process and that may come from outside while the
// run waits for a key, sent with kill as well as raised by a fault. SIGPIPE and SIGXFSZ are
// ignored for the whole run.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSYS,  SIGABRT,
                              SIGTRAP,   SIGBUS,  SIGSEGV, SIGFPE,  SIGILL};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int realtime = SIGRTMIN; realtime <= SIGRTMAX; ++realtime) signals.push_back(realtime);
  return signals;
}

}  // namespace

void WaitForKeyOnTerminal() {
  if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  g_keyTerminal = g_savedTerminal;
  g_keyTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  g_keyTerminal.c_cc[VMIN] = 1;
  g_keyTerminal.c_cc[VTIME] = 0;
  struct sigaction restore = {};
  restore.sa_handler = RestoreTerminalAndDie;
  struct sigaction stop = {};
  stop.sa_handler = RestoreTerminalAndStop;
  stop.sa_flags = SA_RESTART;  // the key wait goes on after a stop
  std::vector<std::pair<int, const struct sigaction*>> handlers;
  for (int signal : EndingSignals()) handlers.emplace_back(signal, &restore);
  for (int signal : StoppingSignals()) handlers.emplace_back(signal, &stop);
  std::vector<struct sigaction> previous(handlers.size());
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    sigaction(handlers[i].first, handlers[i].second, &previous[i]);
  }
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_keyTerminal);  // TCSAFLUSH drops the keys typed so far
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    sigaction(handlers[i].first, &previous[i], nullptr);
  }
}

}  // namespace galdern
