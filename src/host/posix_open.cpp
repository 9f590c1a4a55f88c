#include "host/posix_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// What one walk has met so far.
struct Walk {
  uid_t self;
  bool findNamesakes;
  int links = 0;
  std::vector<NameChoice> namesakes;
};

// Where a name leads: the directory that holds its last entry (held, or the current one), that
// entry's name there and, when it is there, the entry itself (an O_PATH descriptor) and what it
// is, every link on the way followed.
struct Location {
  Fd heldDir;
  std::string name;
  Fd entry;
  struct stat info = {};
  bool present = false;
  int error = 0;
  std::string refusal;
  bool listing = false;
  std::string spelled;  // the name as the walk found it

  int dir() const { return heldDir ? heldDir.get() : AT_FDCWD; }
};

Location Failed(int error, std::string refusal = {}) {
  Location failed;
  failed.error = error;
  failed.refusal = std::move(refusal);
  return failed;
}

// The entries of the directory that dir holds that match part without regard to letter case, in
// byte order; error is the errno of a directory that could not be read to its end.
std::vector<std::string> MatchingEntries(int dir, std::string_view part, int& error) {
  std::vector<std::string> found;
  error = 0;
  Fd listed(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* entries = listed ? fdopendir(listed.get()) : nullptr;
  if (entries == nullptr) {
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
    return found;
  }
  listed.Release();
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(entries);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string_view candidate = entry->d_name;
    if (dos_names::SameDosName(candidate, part)) found.emplace_back(candidate);
  }
  closedir(entries);
  std::sort(found.begin(), found.end());
  return found;
}

// The entry part of dir, as an O_PATH descriptor that follows nothing. A part before the last is
// asked for as a directory, which mounts an automount point as any program's open does; a link
// or a file there answers ENOTDIR, and is asked for again as it is.
Fd OpenEntry(int dir, const std::string& part, bool last) {
  constexpr int kFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  Fd entry(openat(dir, part.c_str(), kFlags | (last ? 0 : O_DIRECTORY)));
  if (!entry && !last && errno == ENOTDIR) entry = Fd(openat(dir, part.c_str(), kFlags));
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

// Whether the regular file info, found in dir, is a second name that another account gave a file
// it does not own: the folder's owner is neither root nor the file's owner.
bool IsForeignSecondName(int dir, const struct stat& info) {
  if (!S_ISREG(info.st_mode) || info.st_nlink < 2) return false;
  struct stat folder;
  if (fstatat(dir, "", &folder, AT_EMPTY_PATH) != 0) return true;  // not known to be safe
  return folder.st_uid != 0 && folder.st_uid != info.st_uid;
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

Location Locate(int base, Name name, Walk& walk, std::string shown);

// Where the link that link holds (its own stat in info, found in dir) leads, when its owner may
// be followed there.
Location FollowLink(int dir, const Fd& link, const struct stat& info, bool last, Walk& walk,
                    const std::string& shown) {
  if (++walk.links > kMaxLinks) return Failed(ELOOP);
  std::string text;
  if (!ReadLink(link.get(), text)) return Failed(errno);
  if (text.empty()) return Failed(ENOENT);  // as the kernel takes it
  Location target = Locate(dir, {text, false}, walk, shown);
  if (target.error != 0) return target;
  if (!target.present) {
    // Nothing there yet: a report would be created through the link.
    if (!last) return Failed(ENOENT);
    if (info.st_uid != walk.self && info.st_uid != 0) {
      return Failed(EACCES, LinkRefusal(shown, true, info.st_uid, "a file not yet made"));
    }
    return target;
  }
  if (!MayFollow(info.st_uid, target.info.st_uid, walk.self)) {
    std::string what = S_ISDIR(target.info.st_mode) ? "a directory" : "a file";
    return Failed(EACCES, LinkRefusal(shown, last, info.st_uid,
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

// A part as the walk found it in its directory: its spelling there, and its entry when it is
// there (else error, the errno of its open). listingFailed: the directory had to be listed to
// find it and could not be, with error that listing's errno.
struct FoundPart {
  std::string spelling;
  Fd entry;
  int error = 0;
  bool listingFailed = false;
};

// Looks for part in dir: by its exact name, else by listing dir (a name of the BBS's only), which
// findNamesakes asks for anyway; the namesakes noted, each path beneath at.
FoundPart FindPart(int dir, std::string_view part, bool last, bool directory, bool dos, Walk& walk,
                   const std::string& at) {
  FoundPart found{std::string(part), OpenEntry(dir, std::string(part), last)};
  found.error = found.entry ? 0 : errno;
  bool exact = found.error != ENOENT;
  if (!dos || part == "." || part == ".." || (exact && !walk.findNamesakes)) return found;
  int listError = 0;
  std::vector<std::string> matches = MatchingEntries(dir, part, listError);
  if (listError != 0) {
    walk.findNamesakes = false;  // as far as the walk could see
    if (!exact) found = {std::string(part), Fd(), listError, true};
    return found;
  }
  if (!exact && !matches.empty()) {
    found.spelling = matches.front();
    found.entry = OpenEntry(dir, found.spelling, last);
    found.error = found.entry ? 0 : errno;
  }
  if (walk.findNamesakes && matches.size() > 1) {
    NameChoice choice{at + found.spelling, {}, directory};
    for (const std::string& other : matches) {
      if (other != found.spelling) choice.passedOver.push_back(at + other);
    }
    walk.namesakes.push_back(std::move(choice));
  }
  if (matches.empty()) walk.findNamesakes = false;  // nothing after a part that is not there
  return found;
}

// Walks name from base (a directory descriptor, or AT_FDCWD; the root for an absolute name).
// shown is how a diagnostic names what was walked to reach base.
Location Locate(int base, Name name, Walk& walk, std::string shown) {
  Location here;
  if (name.Absolute()) {
    here.heldDir = Fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    shown.assign(1, '/');
  } else if (base != AT_FDCWD) {
    // A copy of its own: the Location may outlive the caller's.
    here.heldDir = Fd(fcntl(base, F_DUPFD_CLOEXEC, 0));
  }
  if (!here.heldDir && (name.Absolute() || base != AT_FDCWD)) return Failed(errno);
  std::vector<std::string_view> parts = name.Parts();
  bool directoryOnly = name.DirectoryOnly() || parts.empty();
  std::size_t count = parts.size() + (directoryOnly ? 1 : 0);  // then "." means the directory
  for (std::size_t i = 0; i < count; ++i) {
    bool last = i + 1 == count;
    bool itself = i == parts.size();
    std::string_view part = itself ? std::string_view(".") : parts[i];
    auto fail = [&](Location failed) {
      failed.spelled = WithRest(shown, parts, i + 1, name.DirectoryOnly());
      return failed;
    };
    std::string directory = shown.empty() ? "." : shown;
    bool separate = itself ? name.DirectoryOnly() : true;
    if (separate && !shown.empty() && !shown.ends_with('/')) shown += '/';
    FoundPart found =
        FindPart(here.dir(), part, last, !last || name.DirectoryOnly(), name.dos, walk, shown);
    if (found.listingFailed) {
      Location failed = Failed(found.error);
      failed.listing = true;
      failed.spelled = std::move(directory);
      return failed;
    }
    if (!itself) shown += found.spelling;
    Fd entry = std::move(found.entry);
    if (!entry) {
      if (!last || found.error != ENOENT) return fail(Failed(found.error));
      here.name = std::move(found.spelling);
      here.spelled = shown;
      return here;
    }
    struct stat info;
    if (fstat(entry.get(), &info) != 0) return fail(Failed(errno));
    if (S_ISLNK(info.st_mode)) {
      Location target = FollowLink(here.dir(), entry, info, last, walk, shown);
      if (target.error != 0) return fail(std::move(target));
      if (last) {
        target.spelled = shown;
        return target;
      }
      entry = std::move(target.entry);  // the directory it leads to, held for the next part
      info = target.info;
    } else if (last && IsForeignSecondName(here.dir(), info)) {
      return fail(Failed(
          EACCES, "a second name of a file of account " + AccountName(info.st_uid) + ", not used"));
    }
    if (last) {
      here.name = std::move(found.spelling);
      here.entry = std::move(entry);
      here.info = info;
      here.present = true;
      here.spelled = shown;
      return here;
    }
    if (!S_ISDIR(info.st_mode)) return fail(Failed(ENOTDIR));
    here.heldDir = std::move(entry);
  }
  return here;  // not reached: the last part returns
}

// "Permission denied (the folder TXT may not be written)", for a file that the folder it would be
// made in refused.
std::string FolderRefusal(const Location& at) {
  std::size_t slash = at.spelled.rfind('/');
  std::string folder =
      slash == std::string::npos ? "" : at.spelled.substr(0, std::max<std::size_t>(slash, 1));
  return std::string(std::strerror(EACCES)) + " (" +
         (folder.empty() ? std::string("the current folder") : "the folder " + folder) +
         " may not be written)";
}

OpenedPath OpenFailed(int error, std::string refusal = {}) {
  OpenedPath failed;
  failed.error = error;
  failed.refusal = std::move(refusal);
  return failed;
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

int Fd::Release() { return std::exchange(fd_, -1); }

OpenedPath OpenPath(std::string_view name, int flags, uid_t self, bool findNamesakes) {
  flags |= O_CLOEXEC | O_NONBLOCK;
  std::string spelled;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    Walk walk{self, findNamesakes, 0, {}};
    Location at = Locate(AT_FDCWD, {name, true}, walk, "");
    spelled = at.spelled;
    auto done = [&](OpenedPath opened) {
      opened.path = std::move(at.spelled);
      if (opened.file) opened.folder = std::move(at.heldDir);
      opened.entry = at.name;
      opened.namesakes = std::move(walk.namesakes);
      return opened;
    };
    if (at.error != 0) {
      OpenedPath failed = OpenFailed(at.error, std::move(at.refusal));
      failed.listing = at.listing;
      return done(std::move(failed));
    }
    OpenedPath opened;
    if (!at.present) {
      if (!(flags & O_CREAT)) {
        OpenedPath absent = OpenFailed(ENOENT);
        absent.absent = true;
        absent.folder = std::move(at.heldDir);
        return done(std::move(absent));
      }
      opened.file = Fd(openat(at.dir(), at.name.c_str(), flags | O_EXCL | O_NOFOLLOW, 0666));
      if (!opened.file && errno == EEXIST) continue;  // made by another in the meantime
      // No file is there to refuse: the folder refused a new entry, and is named.
      if (!opened.file && errno == EACCES) return done(OpenFailed(EACCES, FolderRefusal(at)));
      if (!opened.file || fstat(opened.file.get(), &opened.info) != 0) {
        return done(OpenFailed(errno));
      }
      opened.createdIn = Fd(openat(at.dir(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      // A directory that may not be read cannot be synced; any other refusal is a failure.
      if (!opened.createdIn && errno != EACCES) return done(OpenFailed(errno));
      return done(std::move(opened));
    }
    if (flags & O_PATH) {
      opened.file = std::move(at.entry);
      opened.info = at.info;
      return done(std::move(opened));
    }
    // The entry the walk checked, opened by its name in the directory held: one swapped in since
    // is another file, and the walk is made again. Its descriptor goes first: a run near its
    // limit of descriptors needs no more of them than the file's own.
    at.entry = Fd();
    opened.file = Fd(openat(at.dir(), at.name.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW));
    if (!opened.file) {
      int error = errno;
      if (error == ENOENT || error == ELOOP || error == EINTR) continue;
      OpenedPath failed = OpenFailed(error);
      failed.leased = (error == EWOULDBLOCK || error == EAGAIN) && S_ISREG(at.info.st_mode);
      return done(std::move(failed));
    }
    if (fstat(opened.file.get(), &opened.info) != 0) return done(OpenFailed(errno));
    if (opened.info.st_dev == at.info.st_dev && opened.info.st_ino == at.info.st_ino) {
      return done(std::move(opened));
    }
  }
  OpenedPath failed = OpenFailed(EACCES, "it changed each time it was opened");
  failed.path = std::move(spelled);
  return failed;
}

}  // namespace galdern
