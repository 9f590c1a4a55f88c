#include "host/posix_walk.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/dos_names.h"
#include "host/posix_accounts.h"

namespace galdern {
namespace {

// As the kernel: a path that meets more links than this is a loop.
constexpr int kMaxLinks = 40;
// A file swapped between the walk and its open is walked to again, this many times.
constexpr int kMaxAttempts = 8;

// A name to walk: the BBS's (either separator, letter case ignored) or a link's text (POSIX,
// matched exactly).
struct Name {
  std::string_view text;
  bool dos = false;

  bool Absolute() const { return !text.empty() && IsSeparator(text.front()); }
  bool DirectoryOnly() const { return !text.empty() && IsSeparator(text.back()); }
  bool IsSeparator(char c) const { return c == '/' || (dos && dos_names::IsSeparator(c)); }
  std::vector<std::string_view> Parts() const {
    std::vector<std::string_view> parts;
    std::string_view rest = text;
    while (!rest.empty()) {
      auto end = std::find_if(rest.begin(), rest.end(), [this](char c) { return IsSeparator(c); });
      std::size_t length = static_cast<std::size_t>(end - rest.begin());
      if (length > 0) parts.push_back(rest.substr(0, length));
      rest.remove_prefix(std::min(length + 1, rest.size()));
    }
    return parts;
  }
};

// What one walk has met so far, across the links it followed.
struct Trail {
  WalkAccount self;
  bool findNamesakes;
  int links = 0;
  std::vector<NameChoice> namesakes;
};

Walked Failed(WalkFault fault, int error, std::string words = {}) {
  Walked failed;
  failed.fault = fault;
  failed.error = error;
  failed.words = std::move(words);
  return failed;
}
Walked Failed(int error) { return Failed(WalkFault::kSystem, error); }
Walked Refused(std::string words) { return Failed(WalkFault::kRefused, EACCES, std::move(words)); }

// An entry as getdents64 hands it over.
struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];  // as long as d_reclen leaves room for, ended by a 0 byte
};

// The entries of the directory that dir holds that match part without regard to letter case, in
// byte order; error is the errno of a directory that could not be read to its end.
std::vector<std::string> MatchingEntries(int dir, std::string_view part, int& error) {
  std::vector<std::string> found;
  error = 0;
  Fd listed(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed) {
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
    return found;
  }
  // Read straight into a buffer of the walk's own: a directory stream would cost a heap block
  // of 32 KB and three more calls to the system for each listing.
  alignas(8) char buffer[8192];
  for (;;) {
    long got = syscall(SYS_getdents64, listed.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
      std::string_view candidate = entry->d_name;
      if (dos_names::SameDosName(candidate, part)) found.emplace_back(candidate);
      at += entry->d_reclen;
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The entry part of dir, as an O_PATH descriptor that follows nothing. A directory on the way is
// asked for as one, which mounts an automount point as any program's open does; a link or a
// file there answers ENOTDIR, and is asked for again as it is.
Fd OpenEntry(int dir, const std::string& part, bool directory) {
  constexpr int kFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  Fd entry(openat(dir, part.c_str(), kFlags | (directory ? O_DIRECTORY : 0)));
  if (!entry && directory && errno == ENOTDIR) entry = Fd(openat(dir, part.c_str(), kFlags));
  return entry;
}

bool MayFollow(uid_t link, uid_t target, uid_t self) {
  return link == self || link == 0 || link == target;
}

// "a link of account bbs to a file of account root, not followed"; a directory on the way is
// named.
std::string LinkRefusal(const std::string& link, bool isFile, uid_t owner, std::string_view to) {
  std::string said = isFile ? "a link" : link + " is a link";
  return said + " of account " + AccountName(owner) + " to " + std::string(to) + ", not followed";
}

// Why the entry info, found in dir, is not used for a second name; empty when it may be.
std::string SecondNameRefusalIn(int dir, const struct stat& info, const WalkAccount& self) {
  if (S_ISDIR(info.st_mode) || info.st_nlink < 2) return {};
  struct stat folder;
  if (fstatat(dir, "", &folder, AT_EMPTY_PATH) != 0) {
    folder = {};
    folder.st_mode = S_IFDIR | 0777;  // not known to be safe
  }
  return SecondNameRefusal(info, folder, self);
}

// The text of the link that fd holds (O_PATH | O_NOFOLLOW).
bool ReadLink(int fd, std::string& text) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t got = readlinkat(fd, "", buffer.data(), buffer.size());
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(got));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Walks name from base (a directory descriptor, or AT_FDCWD; the root for an absolute name).
// shown is how a diagnostic names what was walked to reach base. final: name's last part is the
// last of the whole name, not a directory on the way that a link's text names.
Walked Locate(int base, Name name, Trail& trail, std::string shown, bool final);

// Where the link that link holds (its own stat in info, found in dir) leads, when its owner may
// be followed there. last: the link is the last part of its name; final as for Locate.
Walked FollowLink(int dir, const Fd& link, const struct stat& info, bool last, bool final,
                  Trail& trail, const std::string& shown) {
  if (++trail.links > kMaxLinks) return Failed(ELOOP);
  std::string text;
  if (!ReadLink(link.get(), text)) return Failed(errno);
  if (text.empty()) return Failed(ENOENT);  // as the kernel takes it
  Walked target = Locate(dir, {text, false}, trail, shown, last && final);
  bool nothingThere =
      target.fault == WalkFault::kDangling || (target.fault == WalkFault::kNone && !target.present);
  if (target.fault != WalkFault::kNone && !nothingThere) return target;
  if (nothingThere) {
    // Nothing there: a report would be created through the link, a read finds nothing.
    if (!last || !final) return Failed(ENOENT);
    if (info.st_uid != trail.self.uid && info.st_uid != 0) {
      return Refused(LinkRefusal(shown, true, info.st_uid, "a file not yet made"));
    }
    target.fault = WalkFault::kDangling;
    target.error = ENOENT;
    return target;
  }
  if (!MayFollow(info.st_uid, target.info.st_uid, trail.self.uid)) {
    std::string what = S_ISDIR(target.info.st_mode) ? "a directory" : "a file";
    return Refused(LinkRefusal(shown, last, info.st_uid,
                               what + " of account " + AccountName(target.info.st_uid)));
  }
  return target;
}

// shown and the parts from first on, as given: how the walk names what it did not reach.
std::string WithRest(std::string shown, const std::vector<std::string_view>& parts,
                     std::size_t first, bool directoryOnly) {
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (!shown.empty() && !shown.ends_with('/')) shown += '/';
    shown += parts[i];
  }
  if (directoryOnly && !shown.empty() && !shown.ends_with('/')) shown += '/';
  return shown;
}

// Looks at found.entry in dir: a directory on the way is held open (O_PATH), for the next part;
// the name's last entry is only looked at, since the open that follows makes sure that it finds
// the same file. present tells whether it is there, error why not.
void LookUp(int dir, bool directory, Walked& found) {
  if (directory) {
    found.file = OpenEntry(dir, found.entry, true);
    found.present = found.file && fstat(found.file.get(), &found.info) == 0;
  } else {
    found.present = fstatat(dir, found.entry.c_str(), &found.info, AT_SYMLINK_NOFOLLOW) == 0;
  }
  found.error = found.present ? 0 : errno;
}

// Looks for part in dir: by its exact name, else by listing dir (a name of the BBS's only), which
// findNamesakes asks for anyway; the namesakes noted, each path beneath at. The answer's entry
// is the part's spelling there and its file the entry, when it is there (else error, the errno
// of its open; kListing when dir had to be listed and could not be).
Walked FindPart(int dir, std::string_view part, bool directory, bool dos, Trail& trail,
                const std::string& at) {
  Walked found;
  found.entry = part;
  LookUp(dir, directory, found);
  bool exact = found.error != ENOENT;
  if (!dos || part == "." || part == ".." || (exact && !trail.findNamesakes)) return found;
  int listError = 0;
  std::vector<std::string> matches = MatchingEntries(dir, part, listError);
  if (listError != 0) {
    trail.findNamesakes = false;  // as far as the walk could see
    if (!exact) found = Failed(WalkFault::kListing, listError);
    return found;
  }
  if (!exact && !matches.empty()) {
    found.entry = matches.front();
    LookUp(dir, directory, found);
  }
  if (trail.findNamesakes && matches.size() > 1) {
    NameChoice choice{at + found.entry, {}, directory};
    for (const std::string& other : matches) {
      if (other != found.entry) choice.passedOver.push_back(at + other);
    }
    trail.namesakes.push_back(std::move(choice));
  }
  if (matches.empty()) trail.findNamesakes = false;  // nothing after a part that is not there
  return found;
}

Walked Locate(int base, Name name, Trail& trail, std::string shown, bool final) {
  Walked here;
  if (name.Absolute()) {
    here.folder = Fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    shown.assign(1, '/');
  } else if (base != AT_FDCWD) {
    // A copy of its own: the answer may outlive the caller's.
    here.folder = Fd(fcntl(base, F_DUPFD_CLOEXEC, 0));
  }
  if (!here.folder && (name.Absolute() || base != AT_FDCWD)) return Failed(errno);
  std::vector<std::string_view> parts = name.Parts();
  bool directoryOnly = name.DirectoryOnly() || parts.empty();
  std::size_t count = parts.size() + (directoryOnly ? 1 : 0);  // then "." means the directory
  for (std::size_t i = 0; i < count; ++i) {
    bool last = i + 1 == count;
    bool itself = i == parts.size();
    std::string_view part = itself ? std::string_view(".") : parts[i];
    auto fail = [&](Walked failed) {
      failed.path = WithRest(shown, parts, i + 1, name.DirectoryOnly());
      return failed;
    };
    std::string directory = shown.empty() ? "." : shown;
    bool separate = itself ? name.DirectoryOnly() : true;
    if (separate && !shown.empty() && !shown.ends_with('/')) shown += '/';
    bool onTheWay = !last || !final || name.DirectoryOnly();
    Walked found = FindPart(here.Folder(), part, onTheWay, name.dos, trail, shown);
    if (found.fault == WalkFault::kListing) {
      found.path = std::move(directory);
      return found;
    }
    if (!itself) shown += found.entry;
    if (!found.present) {
      if (!last || found.error != ENOENT) return fail(Failed(found.error));
      here.entry = std::move(found.entry);
      here.path = shown;
      return here;
    }
    Fd entry = std::move(found.file);
    struct stat info = found.info;
    if (S_ISLNK(info.st_mode) && !entry) {
      // A link is read through a descriptor of its own, and what that holds is judged.
      entry = OpenEntry(here.Folder(), found.entry, false);
      if (!entry || fstat(entry.get(), &info) != 0) return fail(Failed(errno));
    }
    if (S_ISLNK(info.st_mode)) {
      Walked target = FollowLink(here.Folder(), entry, info, last, final, trail, shown);
      if (target.fault != WalkFault::kNone && target.fault != WalkFault::kDangling) {
        return fail(std::move(target));
      }
      if (last) {
        target.path = shown;
        return target;
      }
      entry = std::move(target.file);  // the directory it leads to, held for the next part
      info = target.info;
    } else if (last) {
      std::string refusal = SecondNameRefusalIn(here.Folder(), info, trail.self);
      if (!refusal.empty()) return fail(Refused(std::move(refusal)));
    }
    if (last) {
      here.entry = std::move(found.entry);
      here.file = std::move(entry);
      here.info = info;
      here.present = true;
      here.path = shown;
      return here;
    }
    if (!S_ISDIR(info.st_mode)) return fail(Failed(ENOTDIR));
    here.folder = std::move(entry);
  }
  return here;  // not reached: the last part returns
}

// "Permission denied (the folder TXT may not be written)", for a file that the folder it would be
// made in refused.
std::string FolderRefusal(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string folder =
      slash == std::string::npos ? "" : path.substr(0, std::max<std::size_t>(slash, 1));
  return std::string(std::strerror(EACCES)) + " (" +
         (folder.empty() ? std::string("the current folder") : "the folder " + folder) +
         " may not be written)";
}

// Creates the file the walk found missing, in the folder it holds, with nothing followed: an
// entry made by another in the meantime is walked to again (false).
bool Create(Walked& at, int flags) {
  Fd file(openat(at.Folder(), at.entry.c_str(), flags | O_EXCL | O_NOFOLLOW, 0666));
  if (!file && errno == EEXIST) return false;
  at.fault = WalkFault::kNone;
  at.error = 0;
  // No file is there to refuse: the folder refused a new entry, and is named.
  if (!file && errno == EACCES) {
    at.fault = WalkFault::kRefused;
    at.error = EACCES;
    at.words = FolderRefusal(at.path);
    return true;
  }
  if (!file || fstat(file.get(), &at.info) != 0) {
    at.fault = WalkFault::kSystem;
    at.error = errno;
    return true;
  }
  at.file = std::move(file);
  at.present = true;
  at.createdIn = Fd(openat(at.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A directory that may not be read cannot be synced; any other refusal is a failure.
  if (!at.createdIn && errno != EACCES) {
    at.fault = WalkFault::kSystem;
    at.error = errno;
    at.file = Fd();
  }
  return true;
}

// Opens the entry the walk checked by its name in the folder held: one swapped in since is
// another file, and the walk is made again (false).
bool OpenChecked(Walked& at, int flags) {
  // The walk's descriptor goes first: a run near its limit of descriptors needs no more of them
  // than the file's own.
  at.file = Fd();
  Fd file(openat(at.Folder(), at.entry.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW));
  if (!file) {
    int error = errno;
    if (error == ENOENT || error == ELOOP || error == EINTR) return false;
    bool leased = (error == EWOULDBLOCK || error == EAGAIN) && S_ISREG(at.info.st_mode);
    at.fault = leased ? WalkFault::kLeased : WalkFault::kSystem;
    at.error = error;
    return true;
  }
  struct stat opened;
  if (fstat(file.get(), &opened) != 0) {
    at.fault = WalkFault::kSystem;
    at.error = errno;
    return true;
  }
  if (opened.st_dev != at.info.st_dev || opened.st_ino != at.info.st_ino) return false;
  at.file = std::move(file);
  at.info = opened;
  return true;
}

// Whether /proc/sys/fs/protected_hardlinks reads 1, read once.
bool KernelGuardsSecondNames() {
  static const bool guarded = [] {
    Fd setting(open("/proc/sys/fs/protected_hardlinks", O_RDONLY | O_CLOEXEC));
    char value[8] = {};
    ssize_t got = setting ? read(setting.get(), value, sizeof value) : -1;
    return got >= 1 && std::string_view(value, static_cast<std::size_t>(got)) == "1\n";
  }();
  return guarded;
}

}  // namespace

WalkAccount ThisAccount() { return {geteuid(), std::nullopt}; }

std::string SecondNameRefusal(const struct stat& file, const struct stat& folder,
                              const WalkAccount& self) {
  if (S_ISDIR(file.st_mode) || file.st_nlink < 2) return {};
  if (self.linksGuarded ? *self.linksGuarded : KernelGuardsSecondNames()) return {};
  if (self.uid != 0 && file.st_uid == self.uid) return {};
  bool ownersOnly = folder.st_uid == 0 || folder.st_uid == file.st_uid;
  bool othersWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (ownersOnly && !othersWrite) return {};
  std::string where = !ownersOnly ? "in a folder of account " + AccountName(folder.st_uid)
                                  : std::string("in a folder other accounts may write");
  return "a second name of a file of account " + AccountName(file.st_uid) + ", " + where +
         ", not used (with fs.protected_hardlinks not 1 another account may have made it: set "
         "it to 1, or keep hard-link snapshots out of that folder)";
}

std::string Walked::Reason() const {
  return words.empty() ? std::string(std::strerror(error)) : words;
}

Walked Walk(std::string_view name, const WalkRequest& request, const WalkAccount& self) {
  // A terminal named as a report never becomes the run's controlling terminal.
  int flags = request.flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  std::string path;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    Trail trail{self, request.namesakes, 0, {}};
    Walked at = Locate(AT_FDCWD, {name, true}, trail, "", true);
    at.namesakes = std::move(trail.namesakes);
    path = at.path;
    bool creatable =
        !at.present && (at.fault == WalkFault::kNone || at.fault == WalkFault::kDangling);
    if (creatable && (flags & O_CREAT)) {
      if (Create(at, flags)) return at;
      continue;
    }
    if (at.fault != WalkFault::kNone || !at.present || (flags & O_PATH)) return at;
    if (request.regularOnly && !S_ISREG(at.info.st_mode)) return at;
    if (OpenChecked(at, flags)) return at;
  }
  Walked changed = Refused("it changed each time it was opened");
  changed.path = std::move(path);
  return changed;
}

}  // namespace galdern
