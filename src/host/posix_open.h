// Opening a BBS name in one walk of descriptors: the spelling of each part on a disk that tells
// letter case apart, the namesakes passed over, every rule about links and second names, and
// the open itself are decided on the directories the walk holds, never on a path string looked
// at twice.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace galdern {

// A descriptor that is closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

// What opening a name gave: the open file and what it is, or the errno of the step that failed
// and, for a link or a second name that was not used, why (error is then EACCES, as for a file
// that may not be opened).
struct OpenedPath {
  Fd file;
  struct stat info = {};
  // The name as the walk found it, for the system and a diagnostic: "/" between the parts, each
  // part that is on the disk spelled as it is there, the others as given. After a failure to
  // list a directory (listing), the directory.
  std::string path;
  int error = 0;
  std::string refusal;
  bool listing = false;
  bool absent = false;  // ENOENT for the last part alone: its folder is there (folder)
  // A regular file that a lease holder has not given back yet (error EWOULDBLOCK).
  bool leased = false;
  // For a file that the open created: its directory, open for reading, so that the new entry
  // can be put on the disk; empty when the directory may not be read.
  Fd createdIn;
  // The folder the walk found the file in (O_PATH; empty for the current directory), and the
  // file's name there: where its links led, not the name as given.
  Fd folder;
  std::string entry;
  int Folder() const { return folder ? folder.get() : AT_FDCWD; }
  // With findNamesakes: every part that several entries of its directory match without regard to
  // letter case, as far as the walk came.
  std::vector<NameChoice> namesakes;
};

// Opens name, a BBS name relative to the current directory or absolute ("\" and "/" both
// separate its parts), with flags (O_CREAT creates a missing file with mode 0666 less the
// umask; O_PATH only walks to it), always non-blocking and close-on-exec. self is the account
// that counts as this run's own, the process's effective user.
//
// Each part is looked for by its exact name first. When that is not there, the directory the
// walk holds is listed and the first entry in byte order that matches without regard to ASCII
// letter case is used; a part that nothing matches keeps its spelling, so a new file is created
// as named. With findNamesakes every directory on the way is listed, to name the other matches.
// A directory that must be listed and cannot be read fails the walk (listing): the name is then
// unknown, which is not the same as absent. Each part but the last is opened as a directory, so
// that an automount point on the way is mounted.
//
// A symbolic link, the file's own included, is followed only when it belongs to self or to root,
// or to the owner of what its text leads to at its end (web servers' owner-match rule): another
// account could otherwise turn a root run's write into one over a file of root's, or its read
// into a report of a file only root may read. In a chain each link is judged against the end of
// its own text. A link that leads nowhere is created through only when it belongs to self or to
// root. Each link is read through a descriptor of its own and its text walked the same way,
// matched exactly, so that a link swapped in the meantime is never followed unchecked; an
// empty text leads nowhere. A link of /proc (/proc/self/root, /proc/self/fd/N) is taken by its
// text like any other, never jumped through as the kernel jumps.
//
// A regular file with a second name, owned by another account than the folder it is found in,
// in a folder that root does not own, is refused as a link is: where the kernel lets anyone link
// any file (fs.protected_hardlinks 0), another account can give a file of root's a name in its
// own folder.
OpenedPath OpenPath(std::string_view name, int flags, uid_t self, bool findNamesakes = false);

}  // namespace galdern
