// What the kernel's process table (/proc) says of other programs and the files they hold open:
// who holds a lock, and whether a FIFO has a reader. Only processes whose descriptors this
// account may see are known.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace galdern {

// Whether the process pid has the file that info describes (its device and inode) open. A
// lock's pid is the process that took it, which may have left the lock to a child and ended,
// its number then used again by any program.
bool HoldsOpen(pid_t pid, const struct stat& info);

// "pid 4242, dosemu": the process and its program's name, as the kernel keeps it (its first 15
// bytes); "pid 4242" where that cannot be read.
std::string DescribeProcess(pid_t pid);

// A program that has the FIFO info describes open for reading (or reading and writing), among
// those whose descriptors this account may see; 0 where none is seen.
pid_t FindFifoReader(const struct stat& info);

}  // namespace galdern
