// galdern-block-signals SIGNALS PROGRAM [ARGUMENT...]: runs the program with the signals
// (numbers, separated by commas) blocked, as a caller that blocked them leaves it. A test's shell
// cannot pass a blocked signal on: dash unblocks every signal when it starts.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SIGNAL[,SIGNAL...] PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  const std::string signals = argv[1];
  for (std::size_t start = 0; start < signals.size();) {
    std::size_t end = signals.find(',', start);
    if (end == std::string::npos) end = signals.size();
    sigaddset(&blocked, std::atoi(signals.substr(start, end - start).c_str()));
    start = end + 1;
  }
  if (sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0) {
    std::perror("sigprocmask");
    return 126;
  }
  execvp(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
