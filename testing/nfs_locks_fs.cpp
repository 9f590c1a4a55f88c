// galdern-nfs-locks-fs BACKING MOUNTPOINT [fuse options]: a FUSE file system that passes every
// call through to the directory BACKING and keeps its locks as an NFS or SMB mount does: fcntl
// locks, open-file-description locks and flocks in one lock space. The kernel names the owner of
// each request as NFS sees it: the process for a classic fcntl lock, the open file for an
// open-file-description lock and for a flock. F_GETLK names no holder's process (pid 0), as an
// NFSv3 client does for a conflict it learnt from the server. A stand-in for a NAS share, for
// the tests.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::string g_backing;

std::string Backing(const char* path) { return g_backing + path; }

int Fail() { return -errno; }

// One lock: its owner as the kernel names it, and the bytes it covers (end inclusive).
struct Lock {
  std::uint64_t owner;
  short type;  // F_RDLCK or F_WRLCK
  off_t start, end;
};

class LockSpace {
 public:
  // Takes, or lets go of (F_UNLCK), the bytes start..end for owner. wait: until no other owner
  // holds a conflicting lock, or the request is interrupted.
  int Set(ino_t file, std::uint64_t owner, short type, off_t start, off_t end, bool wait) {
    std::unique_lock<std::mutex> hold(mutex_);
    std::vector<Lock>& locks = files_[file];
    if (type != F_UNLCK) {
      while (Conflicts(locks, owner, type, start, end)) {
        if (!wait) return -EAGAIN;
        released_.wait_for(hold, std::chrono::milliseconds(10));
        if (fuse_interrupted()) return -EINTR;
      }
    }
    Remove(locks, owner, start, end);
    if (type != F_UNLCK) locks.push_back({owner, type, start, end});
    released_.notify_all();
    return 0;
  }

  // The first lock of another owner that would refuse this one, or F_UNLCK in lock->l_type.
  void Test(ino_t file, std::uint64_t owner, struct flock* lock, off_t start, off_t end) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const Lock& other : files_[file]) {
      if (Refuses(other, owner, lock->l_type, start, end)) {
        lock->l_type = other.type;
        lock->l_whence = SEEK_SET;
        lock->l_start = other.start;
        lock->l_len = other.end == LLONG_MAX ? 0 : other.end - other.start + 1;
        lock->l_pid = 0;
        return;
      }
    }
    lock->l_type = F_UNLCK;
  }

  void RemoveOwner(ino_t file, std::uint64_t owner) {
    std::lock_guard<std::mutex> hold(mutex_);
    Remove(files_[file], owner, 0, LLONG_MAX);
    released_.notify_all();
  }

 private:
  static bool Refuses(const Lock& other, std::uint64_t owner, short type, off_t start, off_t end) {
    bool overlap = other.start <= end && start <= other.end;
    return other.owner != owner && overlap && (type == F_WRLCK || other.type == F_WRLCK);
  }
  static bool Conflicts(const std::vector<Lock>& locks, std::uint64_t owner, short type,
                        off_t start, off_t end) {
    for (const Lock& other : locks) {
      if (Refuses(other, owner, type, start, end)) return true;
    }
    return false;
  }
  // Owner's locks lose the bytes start..end; what lies outside stays.
  static void Remove(std::vector<Lock>& locks, std::uint64_t owner, off_t start, off_t end) {
    std::vector<Lock> kept;
    for (const Lock& lock : locks) {
      if (lock.owner != owner || lock.end < start || end < lock.start) {
        kept.push_back(lock);
        continue;
      }
      if (lock.start < start) kept.push_back({owner, lock.type, lock.start, start - 1});
      if (end < lock.end) kept.push_back({owner, lock.type, end + 1, lock.end});
    }
    locks = std::move(kept);
  }

  std::mutex mutex_;
  std::condition_variable released_;
  std::map<ino_t, std::vector<Lock>> files_;
};

LockSpace g_locks;

ino_t InodeOf(struct fuse_file_info* fi) {
  struct stat info;
  return fstat(static_cast<int>(fi->fh), &info) == 0 ? info.st_ino : 0;
}

void* Init(struct fuse_conn_info*, struct fuse_config* config) {
  // The backing directory is the truth: nothing is cached, so that what a test puts there
  // directly is seen at once.
  config->use_ino = 1;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->hard_remove = 1;
  return nullptr;
}

int GetAttr(const char* path, struct stat* info, struct fuse_file_info* fi) {
  int done = fi ? fstat(static_cast<int>(fi->fh), info) : lstat(Backing(path).c_str(), info);
  return done == 0 ? 0 : Fail();
}

int ReadLink(const char* path, char* into, size_t size) {
  ssize_t got = readlink(Backing(path).c_str(), into, size - 1);
  if (got < 0) return Fail();
  into[got] = '\0';
  return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
  return mknod(Backing(path).c_str(), mode, device) == 0 ? 0 : Fail();
}
int MakeDirectory(const char* path, mode_t mode) {
  return mkdir(Backing(path).c_str(), mode) == 0 ? 0 : Fail();
}
int Unlink(const char* path) { return unlink(Backing(path).c_str()) == 0 ? 0 : Fail(); }
int RemoveDirectory(const char* path) { return rmdir(Backing(path).c_str()) == 0 ? 0 : Fail(); }
int SymLink(const char* target, const char* path) {
  return symlink(target, Backing(path).c_str()) == 0 ? 0 : Fail();
}
int Rename(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) return -EINVAL;
  return rename(Backing(from).c_str(), Backing(to).c_str()) == 0 ? 0 : Fail();
}
int Link(const char* from, const char* to) {
  return link(Backing(from).c_str(), Backing(to).c_str()) == 0 ? 0 : Fail();
}
int ChangeMode(const char* path, mode_t mode, struct fuse_file_info*) {
  return chmod(Backing(path).c_str(), mode) == 0 ? 0 : Fail();
}
int ChangeOwner(const char* path, uid_t user, gid_t group, struct fuse_file_info*) {
  return lchown(Backing(path).c_str(), user, group) == 0 ? 0 : Fail();
}
int Truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  int done = fi ? ftruncate(static_cast<int>(fi->fh), size) : truncate(Backing(path).c_str(), size);
  return done == 0 ? 0 : Fail();
}
int SetTimes(const char* path, const struct timespec times[2], struct fuse_file_info*) {
  return utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : Fail();
}

int Open(const char* path, struct fuse_file_info* fi) {
  int fd = open(Backing(path).c_str(), fi->flags & ~O_NONBLOCK);
  if (fd < 0) return Fail();
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}
int Create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  int fd = open(Backing(path).c_str(), fi->flags, mode);
  if (fd < 0) return Fail();
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}
int Read(const char*, char* into, size_t size, off_t offset, struct fuse_file_info* fi) {
  ssize_t got = pread(static_cast<int>(fi->fh), into, size, offset);
  return got < 0 ? Fail() : static_cast<int>(got);
}
int Write(const char*, const char* bytes, size_t size, off_t offset, struct fuse_file_info* fi) {
  ssize_t put = pwrite(static_cast<int>(fi->fh), bytes, size, offset);
  return put < 0 ? Fail() : static_cast<int>(put);
}
int StatFs(const char* path, struct statvfs* info) {
  return statvfs(Backing(path).c_str(), info) == 0 ? 0 : Fail();
}
int Flush(const char*, struct fuse_file_info*) { return 0; }
int Release(const char*, struct fuse_file_info* fi) {
  if (fi->flock_release) g_locks.RemoveOwner(InodeOf(fi), fi->lock_owner);
  close(static_cast<int>(fi->fh));
  return 0;
}
int Sync(const char*, int dataOnly, struct fuse_file_info* fi) {
  int fd = static_cast<int>(fi->fh);
  return (dataOnly ? fdatasync(fd) : fsync(fd)) == 0 ? 0 : Fail();
}
int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t,
                  struct fuse_file_info*, enum fuse_readdir_flags) {
  DIR* dir = opendir(Backing(path).c_str());
  if (dir == nullptr) return Fail();
  while (const dirent* entry = readdir(dir)) {
    struct stat info = {};
    info.st_ino = entry->d_ino;
    info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  }
  closedir(dir);
  return 0;
}
int Access(const char* path, int mask) {
  return access(Backing(path).c_str(), mask) == 0 ? 0 : Fail();
}

// fcntl locks of both kinds: the kernel has already told them apart by their owner.
int ByteRangeLock(const char*, struct fuse_file_info* fi, int command, struct flock* lock) {
  off_t start = lock->l_start;
  off_t end = lock->l_len == 0 ? LLONG_MAX : lock->l_start + lock->l_len - 1;
  if (command == F_GETLK) {
    g_locks.Test(InodeOf(fi), fi->lock_owner, lock, start, end);
    return 0;
  }
  return g_locks.Set(InodeOf(fi), fi->lock_owner, lock->l_type, start, end, command == F_SETLKW);
}

// A flock is a lock of the whole file, in the same space, owned by the open file.
int WholeFileLock(const char*, struct fuse_file_info* fi, int operation) {
  short type = (operation & LOCK_EX) ? F_WRLCK : (operation & LOCK_SH) ? F_RDLCK : F_UNLCK;
  int done = g_locks.Set(InodeOf(fi), fi->lock_owner, type, 0, LLONG_MAX, !(operation & LOCK_NB));
  return done == -EAGAIN ? -EWOULDBLOCK : done;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BACKING MOUNTPOINT [fuse options]\n", argv[0]);
    return 2;
  }
  char* real = realpath(argv[1], nullptr);
  if (real == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  g_backing = real;
  free(real);
  struct fuse_operations operations = {};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readlink = ReadLink;
  operations.mknod = MakeNode;
  operations.mkdir = MakeDirectory;
  operations.unlink = Unlink;
  operations.rmdir = RemoveDirectory;
  operations.symlink = SymLink;
  operations.rename = Rename;
  operations.link = Link;
  operations.chmod = ChangeMode;
  operations.chown = ChangeOwner;
  operations.truncate = Truncate;
  operations.utimens = SetTimes;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.statfs = StatFs;
  operations.flush = Flush;
  operations.release = Release;
  operations.fsync = Sync;
  operations.readdir = ReadDirectory;
  operations.access = Access;
  operations.lock = ByteRangeLock;
  operations.flock = WholeFileLock;
  // The mount point and the options after it go to FUSE, in the foreground.
  std::vector<char*> fuseArgs = {argv[0], argv[2], const_cast<char*>("-f")};
  for (int i = 3; i < argc; ++i) fuseArgs.push_back(argv[i]);
  return fuse_main(static_cast<int>(fuseArgs.size()), fuseArgs.data(), &operations, nullptr);
}
