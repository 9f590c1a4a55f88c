#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix_console.h"
#include "host/posix_files.h"
#include "host/system.h"

namespace galdern {
namespace {

// A console or a report pipe that went away must not end the run, nor a file-size limit (ulimit
// -f): the write then fails, and the run reports it. With a standard descriptor closed, the
// next file opened would take its number and receive console bytes; /dev/null is parked there
// instead.
void PrepareProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int spare = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (spare >= 0 && spare != fd) {
        dup2(spare, fd);
        ::close(spare);
      }
    }
  }
}

}  // namespace

System MakeSystem() {
  PrepareProcess();
  System system;
  system.console = MakePosixConsole(Patience{});
  system.files = MakePosixFiles(Patience{});
  return system;
}

std::unique_ptr<Files> MakeSystemFiles() {
  PrepareProcess();
  return MakePosixFiles(Patience{});
}

void WriteLastResort(std::string_view toOutput, std::string_view toError) noexcept {
  ConsoleOutput console(Patience{}.stall, false);
  console.Write(STDOUT_FILENO, toOutput);
  console.Write(STDERR_FILENO, toError);
}

}  // namespace galdern
