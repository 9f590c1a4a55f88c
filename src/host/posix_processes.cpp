#include "host/posix_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "host/posix_fd.h"

namespace galdern {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Calls each with the number of every descriptor of the process whose /proc/PID directory proc
// holds, until each returns true; nothing where they may not be listed.
void ForEachDescriptor(int proc, const std::function<bool(int fds, const char* fd)>& each) {
  Fd listed(openat(proc, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* fds = listed ? fdopendir(listed.get()) : nullptr;
  if (fds == nullptr) return;
  listed.Release();
  for (const dirent* entry; (entry = readdir(fds)) != nullptr;) {
    if (entry->d_name[0] != '.' && each(dirfd(fds), entry->d_name)) break;
  }
  closedir(fds);
}

// Whether the descriptor fd of the process (/proc/PID held by proc) is the file info describes.
bool IsFile(int fds, const char* fd, const struct stat& info) {
  struct stat open;
  return fstatat(fds, fd, &open, 0) == 0 && SameFile(open, info);
}

// The access mode of the descriptor fd of the process that proc holds, from its fdinfo; -1
// where it cannot be read.
int AccessModeOf(int proc, const char* fd) {
  std::string name = std::string("fdinfo/") + fd;
  Fd info(openat(proc, name.c_str(), O_RDONLY | O_CLOEXEC));
  char text[256] = {};
  ssize_t got = info ? read(info.get(), text, sizeof text - 1) : -1;
  if (got <= 0) return -1;
  const char* flags = std::strstr(text, "flags:");
  if (flags == nullptr) return -1;
  return static_cast<int>(std::strtol(flags + 6, nullptr, 8)) & O_ACCMODE;
}

}  // namespace

bool HoldsOpen(pid_t pid, const struct stat& info) {
  std::string name = "/proc/" + std::to_string(pid);
  Fd proc(open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  bool held = false;
  if (proc) {
    ForEachDescriptor(proc.get(),
                      [&](int fds, const char* fd) { return held = IsFile(fds, fd, info); });
  }
  return held;
}

std::string DescribeProcess(pid_t pid) {
  std::string described = "pid " + std::to_string(pid);
  std::FILE* comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re");
  if (comm == nullptr) return described;
  char name[64] = {};
  bool read = std::fgets(name, sizeof name, comm) != nullptr;
  std::fclose(comm);
  std::string program = read ? name : "";
  if (!program.empty() && program.back() == '\n') program.pop_back();
  return program.empty() ? described : described + ", " + program;
}

pid_t FindFifoReader(const struct stat& info) {
  Fd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* processes = proc ? fdopendir(proc.get()) : nullptr;
  if (processes == nullptr) return 0;
  proc.Release();
  pid_t reader = 0;
  for (const dirent* entry; reader == 0 && (entry = readdir(processes)) != nullptr;) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == getpid()) continue;
    Fd process(openat(dirfd(processes), entry->d_name, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!process) continue;  // ended since
    ForEachDescriptor(process.get(), [&](int fds, const char* fd) {
      if (!IsFile(fds, fd, info)) return false;
      int mode = AccessModeOf(process.get(), fd);
      if (mode != O_RDONLY && mode != O_RDWR) return false;
      reader = static_cast<pid_t>(pid);
      return true;
    });
  }
  closedir(processes);
  return reader;
}

}  // namespace galdern
