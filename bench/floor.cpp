// floor: what a nightly run cannot do without, for the benchmark to measure GALDERN against.
// Run in a BBS directory after GALDERN: reads users.bbs to its end, then empties and rewrites
// each of the four report files with as many bytes as it holds now, in 512-byte writes, and
// puts each on the disk as GALDERN does: the writeback of all four started first
// (sync_file_range, a hint), then an fsync of each. No ranking, no formatting, no checks beyond
// the system's answers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

int Fail(const char* what) {
  std::perror(what);
  return 1;
}

}  // namespace

int main() {
  int users = open("users.bbs", O_RDONLY);
  if (users < 0) return Fail("users.bbs");
  std::vector<char> block(128 * 1016);
  for (off_t at = 0;;) {
    ssize_t got = pread(users, block.data(), block.size(), at);
    if (got < 0) return Fail("read users.bbs");
    if (got == 0) break;
    at += got;
  }
  close(users);
  char page[512] = {};
  std::vector<int> written;
  for (const char* report : {"Ranking.Asc", "Ranking.Ans", "Inicial.Asc", "Inicial.Ans"}) {
    int fd = open(report, O_WRONLY | O_CREAT, 0666);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) return Fail(report);
    if (ftruncate(fd, 0) != 0) return Fail(report);
    for (off_t left = info.st_size; left > 0; left -= static_cast<off_t>(sizeof page)) {
      std::size_t size =
          left < static_cast<off_t>(sizeof page) ? static_cast<std::size_t>(left) : sizeof page;
      if (write(fd, page, size) != static_cast<ssize_t>(size)) return Fail(report);
    }
    written.push_back(fd);  // kept open for the sync at the end
  }
  for (int fd : written) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  for (int fd : written) {
    if (fsync(fd) != 0) return Fail("fsync");
    close(fd);
  }
  return 0;
}
