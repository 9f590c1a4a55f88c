// The files seam: every file the run opens, looks at or puts on the disk goes through it. Each
// open and each look answers with what the walk to the name found. Every operation that can
// fail raises a RunFailure with the caller's location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace galdern {

// What the host knows of an open file that makes it the same file as another one.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class FileKind { kNone, kRegular, kDirectory, kFifo, kDevice, kSocket };

// Entries that one part of a name matches without regard to letter case: the one the host uses
// and the ones it passes over, each as a path.
struct NameChoice {
  std::string used;
  std::vector<std::string> passedOver;
  bool directory = false;  // a directory on the way to the file, not the file itself
};

// What the walk to a name found, as every open and look hands it back.
struct Found {
  // The name as the system spells it, for a diagnostic: each part that is on the disk as it is
  // there, the others as given.
  std::string hostName;
  bool present = false;   // a file of that name is there now
  FileIdentity identity;  // of the file that is there
  FileKind kind = FileKind::kNone;
  // Every part that more than one entry of its directory matches without regard to letter case,
  // in the order of the name; empty on a host whose names ignore case anyway, and for an open
  // for writing, which does not look for them.
  std::vector<NameChoice> namesakes;
  // A look for reading: whether the file could be opened for reading now, and when it could
  // not, the system's words for what was found.
  bool readable = false;
  std::string reason;
  // A look for writing: what a report written there would meet that its kind does not tell
  // ("read by pid 4242, cat" for a FIFO); empty where there is nothing more to say.
  std::string meets;
};

// What a write that the disk took only part of means, where the host cannot tell a full disk
// from the file-size limit.
inline constexpr std::string_view kNoRoomWords =
    "no room left on the disk, or the file-size limit was reached";

class File {
 public:
  virtual ~File() = default;

  virtual std::uint64_t Size(SourceLocation where = SourceLocation::current()) = 0;
  // Reads up to into.size() bytes at offset; fewer only at the end of the file.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<char> into,
                             SourceLocation where = SourceLocation::current()) = 0;
  // Writes at the current position, over whatever the file holds there, and moves past the
  // bytes written. Returns the number of bytes the file system took: fewer than handed over
  // means the disk is full. Any other refusal raises.
  virtual std::size_t Write(std::span<const char> bytes,
                            SourceLocation where = SourceLocation::current()) = 0;
  // Cuts the file to length 0 and moves the position to its start. A device or a pipe has no
  // length: there it does nothing.
  virtual void Truncate(SourceLocation where = SourceLocation::current()) = 0;
  // Releases the handle and its locks, also when the close raises. The host keeps what it needs
  // of a file opened for writing to put it on the disk at SyncToDisk.
  virtual void Close(SourceLocation where = SourceLocation::current()) = 0;
  // What the walk to it found: its name, identity and kind.
  virtual const Found& found() const = 0;
  // What a write that the disk took only part of means on this host, for a diagnostic.
  virtual std::string NoRoomWords() const { return std::string(kNoRoomWords); }

  FileIdentity Identity() const { return found().identity; }
  // The name the host opened, for a diagnostic.
  const std::string& HostName() const { return found().hostName; }
  // False for a device or a pipe, which hold no data of their own.
  bool IsDiskFile() const { return found().kind == FileKind::kRegular; }
};

enum class Access {
  kRead,           // an existing file, for reading
  kReadIfPresent,  // the same, but no file of that name at all is no failure
  kWrite,          // a report: written at its start, created when missing
  kWay,            // a folder on the way to the reports: only walked to
};

class Files {
 public:
  virtual ~Files() = default;

  // Opens the file. kRead raises where no file is there, kReadIfPresent gives nullptr where no
  // entry of that name is there in any letter case; kWrite leaves the content until the caller
  // truncates it. Reading walks note the namesakes on the way.
  virtual std::unique_ptr<File> Open(std::string_view name, Access access,
                                     SourceLocation where = SourceLocation::current()) = 0;
  // What an open would find, opening, creating, changing and locking nothing:
  // - kRead, the presence probe: whether a file of that name, other than a directory, can be
  //   opened for reading now. A file that another program holds locked or shared against us
  //   counts as readable: the open that follows waits for it. A name that is not there, a
  //   directory and a file we may not read are not readable; when the system cannot tell (no
  //   memory, no descriptor, a failing device, a directory on the way that cannot be listed) the
  //   look raises instead, since the file may well be there. A host may keep what it opened for
  //   an open of the same name that follows, so that the file read is the one judged;
  // - kWrite, a dry run's look at a report: raises as the open and the writes would where the way
  //   to it fails (a folder that is not there, a link that is not followed, a bad name), the
  //   file or the folder of a new one may not be written, a FIFO has no reader or a device
  //   refuses writes, and where another program holds a lock on the file now (the night would
  //   wait for it and fail if it were kept). Nothing is written: a device is opened and handed
  //   no bytes, a lock is asked about without being taken;
  // - kWay: the namesakes on the way only; it raises nothing, the opens that follow do.
  virtual Found Look(std::string_view name, Access access,
                     SourceLocation where = SourceLocation::current()) = 0;
  // Has everything written to the files opened for writing so far put on the disk, through
  // what the host kept of them: no file is opened again by name, so one that was moved or may
  // not be read is synced too. On POSIX that is each file and the directory of each file the
  // run created, and nothing of other programs. A write-back error raises.
  virtual void SyncToDisk(SourceLocation where = SourceLocation::current()) = 0;
  // The directory the program runs in, as the system names it; "." when it cannot tell.
  virtual std::string WorkingDirectory() = 0;
  // Whether a name with a drive letter reaches the system's own drives (Windows), or only names
  // beneath the system directory are mapped and every other drive name fails (POSIX).
  virtual bool OpensDriveNames() const = 0;
};

// Files that hand every call to other files: a wrapper derives from it and overrides only what
// it changes.
class FilesWrapper : public Files {
 public:
  explicit FilesWrapper(Files& target) : target_(target) {}

  std::unique_ptr<File> Open(std::string_view name, Access access, SourceLocation where) override {
    return target_.Open(name, access, where);
  }
  Found Look(std::string_view name, Access access, SourceLocation where) override {
    return target_.Look(name, access, where);
  }
  void SyncToDisk(SourceLocation where) override { target_.SyncToDisk(where); }
  std::string WorkingDirectory() override { return target_.WorkingDirectory(); }
  bool OpensDriveNames() const override { return target_.OpensDriveNames(); }

  Files& target() { return target_; }

 private:
  Files& target_;
};

}  // namespace galdern
