// galdern-hold-lock KIND FILE SECONDS [START LENGTH]: another program's lock on a BBS file, as a
// DOS emulator (fcntl), a newer tool (ofd: an open-file-description lock) or flock(1) in a
// sysop's script (flock) takes it: an exclusive lock of the whole file, or of LENGTH bytes from
// START. Prints "held" once it has the lock, or "refused" and exits 1, then holds it for SECONDS.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: %s fcntl|ofd|flock FILE SECONDS [START LENGTH]\n", argv[0]);
    return 2;
  }
  const char* kind = argv[1];
  int fd = open(argv[2], O_RDWR);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (argc == 6) {
    lock.l_start = std::atoll(argv[4]);
    lock.l_len = std::atoll(argv[5]);
  }
  bool held = false;
  if (fd >= 0 && std::strcmp(kind, "fcntl") == 0) held = fcntl(fd, F_SETLK, &lock) == 0;
  if (fd >= 0 && std::strcmp(kind, "ofd") == 0) held = fcntl(fd, F_OFD_SETLK, &lock) == 0;
  if (fd >= 0 && std::strcmp(kind, "flock") == 0) held = flock(fd, LOCK_EX | LOCK_NB) == 0;
  std::puts(held ? "held" : "refused");
  std::fflush(stdout);
  if (!held) return 1;
  sleep(static_cast<unsigned>(std::atoi(argv[3])));
  return 0;
}
