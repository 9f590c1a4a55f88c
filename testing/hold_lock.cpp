// galdern-hold-lock KIND FILE SECONDS [START LENGTH]: another program's lock on a BBS file, as a
// DOS emulator (fcntl), a newer tool (ofd: an open-file-description lock) or flock(1) in a
// sysop's script (flock) takes it: an exclusive lock of the whole file, or of LENGTH bytes from
// START. Prints "held" once it has the lock, or "refused" and exits 1, then holds it for SECONDS.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "testing/lock_kind.h"

int main(int argc, char** argv) {
  using galdern::kit::LockKind;
  std::string_view kind = argc > 1 ? argv[1] : "";
  if ((argc != 4 && argc != 6) || (kind != "fcntl" && kind != "ofd" && kind != "flock")) {
    std::fprintf(stderr, "usage: %s fcntl|ofd|flock FILE SECONDS [START LENGTH]\n", argv[0]);
    return 2;
  }
  LockKind how = kind == "fcntl" ? LockKind::kFcntl
                 : kind == "ofd" ? LockKind::kOpenFile
                                 : LockKind::kFlock;
  off_t start = argc == 6 ? std::atoll(argv[4]) : 0;
  off_t length = argc == 6 ? std::atoll(argv[5]) : 0;
  bool held = galdern::kit::TakeLock(argv[2], start, length, how);
  std::puts(held ? "held" : "refused");
  std::fflush(stdout);
  if (!held) return 1;
  sleep(static_cast<unsigned>(std::atoi(argv[3])));
  return 0;
}
