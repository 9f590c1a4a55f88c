// The locks a BBS file is opened under, so that the run and the BBS's own programs keep out of
// each other's way: readers share, a writer is alone.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/patience.h"

namespace galdern {

// The files this process has open and locked, by identity. When the run opens a file it already
// has open (a report that is also Config.Ra), the second open takes no lock: the first open's
// locks would refuse it and the run would wait for itself as for another program. Unlocked, it
// reaches the caller, whose identity check then fails it as "File already open". One list for
// the whole process, since any open file of the process may hold the locks.
class OpenFiles {
 public:
  bool Has(const FileIdentity& identity) const;
  void Add(const FileIdentity& identity);
  void Remove(const FileIdentity& identity);

 private:
  std::vector<FileIdentity> open_;
};

OpenFiles& ProcessOpenFiles();

// Takes, on the open file fd, the byte-range lock that DOS emulators and Samba take and the
// flock that flock(1) in a sysop's script takes, both for the whole file: exclusive for a
// writer, shared for a reader. Another program's lock of either kind is waited for, both until
// one deadline; false when one of them was still held then. A file system without one kind of
// lock refuses nothing with it.
//
// The byte-range lock is an open-file-description lock, owned like the flock by the open file:
// where the file system keeps both kinds in one lock space (NFS and SMB emulate flock as a
// byte-range lock) the two do not refuse each other, and closing another descriptor of the file
// drops neither.
//
// Where the kernel has no open-file-description locks (before Linux 3.15) the byte-range lock is
// the classic lock of the process, taken after the flock. Where the file system keeps both kinds
// in one lock space, the run's own flock refuses it: the flock is then let go, and the classic
// lock, granted at once, stands for both.
struct LockWait {
  Deadline deadline;
  bool poll = false;  // ask again every few milliseconds instead of blocking
};
bool LockFile(int fd, bool exclusive, const LockWait& wait);

// Who holds a lock that refuses fd's request (exclusive or shared), where the system says it:
// "pid 4242, dosemu", from F_GETLK or the kernel's table of locks, and only a process that has
// the file open; empty where no holder is known (an open-file-description lock names no
// process, another host's lock on a share none of this machine, a process that took the lock
// and left it to a child).
std::string LockHolderOf(int fd, bool exclusive);

// Whether another program holds a lock now that a writer of the file that info describes would
// wait for, asked without taking one or waiting: a byte-range lock through fd (open for reading;
// -1 where it could not be, and only the kernel's table of locks is asked) and any lock in the
// table. The holder as LockHolderOf names it.
struct HeldLock {
  bool held = false;
  std::string holder;
};
HeldLock LockHeldNow(int fd, const struct stat& info);

// Lets go of both locks, before a copy of the descriptor (kept for the end-of-run sync) could
// keep them past the file's close.
void UnlockFile(int fd);

}  // namespace galdern
