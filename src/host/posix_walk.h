// Walking to a BBS name in one walk of descriptors: the spelling of each part on a disk that
// tells letter case apart, the namesakes passed over, every rule about links and second names,
// and the open itself are decided on the directories the walk holds, never on a path string
// looked at twice.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "host/posix_fd.h"

namespace galdern {

// Why a walk has no file to hand over.
enum class WalkFault {
  kNone,      // found; or not there, with its folder there (present false)
  kSystem,    // a step failed with error
  kListing,   // a directory that had to be listed could not be read to its end (error)
  kRefused,   // a link or a second name that is not used (error EACCES; words say why)
  kDangling,  // the name's last entry is a link that leads to no file (error ENOENT)
  kLeased,    // a regular file a lease holder has not given back yet (error EWOULDBLOCK)
};

// What a walk found, one shape for each step and for the whole walk.
struct Walked {
  WalkFault fault = WalkFault::kNone;
  int error = 0;
  std::string words;  // for kRefused: why (else the system's words for error tell it)
  bool present = false;
  // The open file. Empty with O_PATH and for what regularOnly does not open, whose entry was
  // only looked at; a directory named as one ("TXT/") is held with O_PATH.
  Fd file;
  struct stat info = {};  // of the entry, when present
  // The name as the walk found it, for the system and a diagnostic: "/" between the parts, each
  // part that is on the disk spelled as it is there, the others as given. After kListing, the
  // directory that could not be listed.
  std::string path;
  // The folder the entry is in (O_PATH; empty for the current directory), and its name there:
  // where its links led, not the name as given.
  Fd folder;
  std::string entry;
  // For a file the open created: its directory, open for reading, so that the new entry can be
  // put on the disk; empty when the directory may not be read.
  Fd createdIn;
  // With namesakes asked for: every part that several entries of its directory match without
  // regard to letter case, as far as the walk came.
  std::vector<NameChoice> namesakes;

  int Folder() const { return folder ? folder.get() : AT_FDCWD; }
  // The reason of a fault, as a diagnostic tells it.
  std::string Reason() const;
};

// The account a walk is made for.
struct WalkAccount {
  uid_t uid = 0;  // whose files count as this run's own: the process's effective user
  // fs.protected_hardlinks is 1: the kernel lets an account give a second name only to a file
  // it owns or may both read and write, so a second name tells nothing of who made it. Unset,
  // the kernel's setting is read once, when a walk first meets a file with a second name (a
  // value that is not 1, or one that cannot be read, guards nothing).
  std::optional<bool> linksGuarded;
};

// This process's account.
WalkAccount ThisAccount();

// Why the walk does not use file, a name of a file that has more than one, found in folder;
// empty when it may. Where the kernel does not guard second names, another account can give a
// file of root's (a report, the user file, a FIFO, a device node) a name in a folder it may make
// entries in: such a name is used only in a folder no account but root and the file's owner
// can make entries in (owned by one of them, with no group or other write bit), or when the
// file is the run's own and the run is not root's. A directory has one name.
std::string SecondNameRefusal(const struct stat& file, const struct stat& folder,
                              const WalkAccount& self);

struct WalkRequest {
  // O_RDONLY; O_WRONLY | O_CREAT, which creates a missing file with mode 0666 less the umask;
  // O_PATH, which opens nothing. Always non-blocking, close-on-exec and without taking a
  // terminal for the process's own.
  int flags = O_RDONLY;
  bool namesakes = false;
  // Only a regular file is opened: an entry of another kind is handed back as the entry, with
  // info saying what it is, so that a device or a FIFO is never opened for reading.
  bool regularOnly = false;
};

// Walks to name, a BBS name relative to the current directory or absolute ("\" and "/" both
// separate its parts), and opens what it leads to as request says, for the account self.
//
// Each part is looked for by its exact name first. When that is not there, the directory the
// walk holds is listed and the first entry in byte order that matches without regard to ASCII
// letter case is used; a part that nothing matches keeps its spelling, so a new file is created
// as named. With namesakes every directory on the way is listed, to name the other matches. A
// directory that must be listed and cannot be read fails the walk (kListing): the name is then
// unknown, which is not the same as absent. Every part before the last part of the whole name is
// opened as a directory, in a link's text as in the name, so that an automount point on the way
// is mounted.
//
// A symbolic link, the file's own included, is followed only when it belongs to self or to root,
// or to the owner of what its text leads to at its end (web servers' owner-match rule): another
// account could otherwise turn a root run's write into one over a file of root's, or its read
// into a report of a file only root may read. In a chain each link is judged against the end of
// its own text. A link that leads nowhere is created through only when it belongs to self or to
// root; for reading it is kDangling. Each link is read through a descriptor of its own and its
// text walked the same way, matched exactly, so that a link swapped in the meantime is never
// followed unchecked; an empty text leads nowhere. A link of /proc (/proc/self/root,
// /proc/self/fd/N) is taken by its text like any other, never jumped through as the kernel
// jumps.
//
// A file with a second name that SecondNameRefusal refuses is refused as such a link is.
//
// The entry the walk checked is what is opened: a file swapped in before the open is walked to
// again.
Walked Walk(std::string_view name, const WalkRequest& request, const WalkAccount& self);

}  // namespace galdern
