#include "host/posix_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

namespace galdern {
namespace {

// As the kernel: a path that meets more links than this is a loop.
constexpr int kMaxLinks = 40;
// A name swapped between its check and its open is looked at again, this many times.
constexpr int kMaxAttempts = 8;

std::vector<std::string_view> Parts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    std::size_t end = std::min(path.find('/'), path.size());
    if (end > 0) parts.push_back(path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return parts;
}

// Where a path leads: the directory that holds its last entry (AT_FDCWD or a descriptor of its
// own), that entry's name and, when it is there, what it is, every link on the way followed.
struct Location {
  Fd ownedDir;
  int dir = AT_FDCWD;
  std::string name;
  bool present = false;
  struct stat info = {};  // the entry's, when it is there
  int error = 0;
  std::string refusal;

  void EnterDirectory(Fd directory) {
    ownedDir = std::move(directory);
    dir = ownedDir.get();
  }
};

Location Failed(int error, std::string refusal = {}) {
  Location failed;
  failed.error = error;
  failed.refusal = std::move(refusal);
  return failed;
}

bool MayFollow(uid_t link, uid_t target) {
  return link == geteuid() || link == 0 || link == target;
}

// "a link of account bbs to a file of account root, not followed"; a directory on the way is
// named.
std::string LinkRefusal(const std::string& link, bool isFile, uid_t owner, std::string_view to) {
  std::string said = isFile ? "a link" : link + " is a link";
  return said + " of account " + AccountName(owner) + " to " + std::string(to) + ", not followed";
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

Location Locate(int base, std::string_view path, int& links, const std::string& shownBefore);

// Where the link that fd holds (its own stat in info, found in dir) leads, when its owner may
// be followed there. A link in the root directory, which the walk names rather than holds, has
// its relative text read from the root (inRoot).
Location FollowLink(int dir, bool inRoot, const Fd& link, const struct stat& info, bool last,
                    int& links, const std::string& shown) {
  if (++links > kMaxLinks) return Failed(ELOOP);
  std::string text;
  if (!ReadLink(link.get(), text)) return Failed(errno);
  if (inRoot && !text.starts_with('/')) text = std::string(1, '/').append(text);
  Location target = Locate(dir, text, links, shown);
  if (target.error != 0) return target;
  if (!target.present) {
    // Nothing there yet: a report would be created through the link.
    if (!last) return Failed(ENOENT);
    if (info.st_uid != geteuid() && info.st_uid != 0) {
      return Failed(EACCES, LinkRefusal(shown, true, info.st_uid, "a file not yet made"));
    }
    return target;
  }
  if (!MayFollow(info.st_uid, target.info.st_uid)) {
    std::string what = S_ISDIR(target.info.st_mode) ? "a directory" : "a file";
    return Failed(EACCES, LinkRefusal(shown, last, info.st_uid,
                                      what + " of account " + AccountName(target.info.st_uid)));
  }
  return target;
}

// Walks path from base (a directory descriptor, or AT_FDCWD; the root for an absolute path).
// shownBefore is how a diagnostic names what was walked to reach base.
//
// The root itself is never opened: the first part of an absolute path is opened by its whole
// name ("/srv"), as any program opens it. An emulator that maps a CPU's system files into a
// folder of its own (qemu-user -L) then maps this name as it maps every other.
Location Locate(int base, std::string_view path, int& links, const std::string& shownBefore) {
  Location here;
  std::string shown = shownBefore;
  bool inRoot = path.starts_with('/');
  if (inRoot) {
    shown.assign(1, '/');
  } else if (base != AT_FDCWD) {
    // A copy of its own: the Location may outlive the caller's.
    here.EnterDirectory(Fd(fcntl(base, F_DUPFD_CLOEXEC, 0)));
  }
  if (here.dir < 0 && here.dir != AT_FDCWD) return Failed(errno);
  std::vector<std::string_view> parts = Parts(path);
  // A path that ends in a separator, or names nothing, means the directory itself.
  if (parts.empty() || path.ends_with('/')) parts.push_back(".");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    if (!shown.empty() && !shown.ends_with('/')) shown += '/';
    shown += parts[i];
    std::string part(inRoot ? 1 : 0, '/');
    part.append(parts[i]);
    Fd entry(openat(here.dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) {
      if (last && errno == ENOENT) {
        here.name = part;
        return here;
      }
      return Failed(errno);
    }
    struct stat info;
    if (fstat(entry.get(), &info) != 0) return Failed(errno);
    if (S_ISLNK(info.st_mode)) {
      Location target = FollowLink(here.dir, inRoot, entry, info, last, links, shown);
      if (target.error != 0 || last) return target;
      // The directory it leads to, held for the next part.
      entry = Fd(openat(target.dir, target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!entry || fstat(entry.get(), &info) != 0) return Failed(errno);
      if (info.st_dev != target.info.st_dev || info.st_ino != target.info.st_ino) {
        return Failed(EAGAIN);
      }
    }
    if (last) {
      here.name = part;
      here.present = true;
      here.info = info;
      return here;
    }
    if (!S_ISDIR(info.st_mode)) return Failed(ENOTDIR);
    here.EnterDirectory(std::move(entry));
    inRoot = false;
  }
  return here;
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

OpenedPath OpenPath(const std::string& path, int flags) {
  flags |= O_CLOEXEC | O_NONBLOCK;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    int links = 0;
    Location at = Locate(AT_FDCWD, path, links, "");
    if (at.error == EAGAIN) continue;  // a directory swapped while it was walked
    if (at.error != 0) return OpenFailed(at.error, std::move(at.refusal));
    OpenedPath opened;
    if (!at.present) {
      if (!(flags & O_CREAT)) return OpenFailed(ENOENT);
      opened.file = Fd(openat(at.dir, at.name.c_str(), flags | O_EXCL | O_NOFOLLOW, 0666));
      if (!opened.file && errno == EEXIST) continue;  // made by another in the meantime
      if (!opened.file) return OpenFailed(errno);
      opened.createdIn = Fd(openat(at.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      // A directory that may not be read cannot be synced; any other refusal is a failure.
      if (!opened.createdIn && errno != EACCES) return OpenFailed(errno);
      return opened;
    }
    // The entry the walk checked, opened by its name in the directory held: one swapped in since
    // is another file, and the walk is made again.
    opened.file = Fd(openat(at.dir, at.name.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW));
    if (!opened.file) {
      int error = errno;
      if (error == ENOENT || error == ELOOP || error == EINTR) continue;
      OpenedPath failed = OpenFailed(error);
      failed.leased = (error == EWOULDBLOCK || error == EAGAIN) && S_ISREG(at.info.st_mode);
      return failed;
    }
    struct stat info;
    if (fstat(opened.file.get(), &info) != 0) return OpenFailed(errno);
    if (info.st_dev == at.info.st_dev && info.st_ino == at.info.st_ino) return opened;
  }
  return OpenFailed(EACCES, "it changed each time it was opened");
}

std::string AccountName(uid_t uid) {
  // Read by hand rather than through the name service: a static program has none to load.
  Fd passwd(open("/etc/passwd", O_RDONLY | O_CLOEXEC));
  std::string text;
  char buffer[4096];
  for (ssize_t got; passwd && (got = read(passwd.get(), buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string number = std::to_string(uid);
  for (std::string_view rest = text; !rest.empty();) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(line.size() + 1, rest.size()));
    // name:password:uid:...
    std::size_t first = line.find(':');
    std::size_t second = first == line.npos ? first : line.find(':', first + 1);
    if (second == line.npos) continue;
    std::size_t third = line.find(':', second + 1);
    if (line.substr(second + 1, third - second - 1) == number) {
      return std::string(line.substr(0, first));
    }
  }
  return number;
}

}  // namespace galdern
