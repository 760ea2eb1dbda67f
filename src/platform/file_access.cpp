// The disk under the numbered files and the memory images (file_access.h),
// and the machine's disk itself (disk.h).
//
// Names are found on the machine's disk: an entry in memory first, then the
// disk's folder by the demo's rule (fileio/names.h). A name that matches
// nothing is created as given. Every look-up and open is relative to the
// folder's descriptor.
//
// Only regular files are read: a FIFO, device or socket, or a symbolic link
// to one, is "File not found", found out without waiting on it (the file is
// opened without blocking, then checked). A file that cannot be opened or
// read is "File not found" too. Writing opens without blocking as well: a
// FIFO that nobody reads is a file that cannot be created.
#include "platform/file_access.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "fileio/names.h"
#include "platform/disk.h"
#include "platform/error.h"
#include "platform/files.h"

namespace platform {

// ---- the machine's disk ----------------------------------------------------

struct Disk::Folder {
  int fd = -1;
  std::string name;
  Folder(int descriptor, std::string folderName) : fd(descriptor), name(std::move(folderName)) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() { ::close(fd); }
};

namespace {

std::string upper(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(), fileio::asciiUpper);
  return key;
}

// Where the process is, for the messages of a disk that is the process's folder.
std::string processFolder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
}

Disk theDisk;

}  // namespace

// The folder's name for messages is where the process would be after
// changing to it: links resolved, made absolute (as given, when it cannot be).
bool Disk::open(const std::string& folder, std::string& error) {
#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
  constexpr int kFolderOnly = O_PATH;  // a folder that can be searched but not listed opens too
#else
  constexpr int kFolderOnly = O_RDONLY;
#endif
  const int fd = ::open(folder.c_str(), kFolderOnly | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::string name = folder;
  if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
    name = resolved;
    std::free(resolved);
  }
  folder_ = std::make_shared<const Folder>(fd, std::move(name));
  return true;
}

void Disk::put(std::string_view name, std::string bytes) {
  entries_[upper(name)] = std::make_shared<const std::string>(std::move(bytes));
}

std::shared_ptr<const std::string> Disk::entry(std::string_view name) const {
  if (entries_.empty()) return nullptr;
  const auto it = entries_.find(upper(name));
  return it == entries_.end() ? nullptr : it->second;
}

int Disk::folder() const { return folder_ ? folder_->fd : AT_FDCWD; }

std::string Disk::folderName() const { return folder_ ? folder_->name : processFolder(); }

void useDisk(Disk disk) { theDisk = std::move(disk); }

Disk& machineDisk() { return theDisk; }

namespace internal {

Source::~Source() {
  if (fd_ >= 0) ::close(fd_);
}

bool validName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void checkName(std::string_view name) {
  if (!validName(name)) raiseError(kBadFileName);
}

std::optional<std::string> findFile(std::string_view name) {
  if (theDisk.entry(name)) return std::string(name);
  if (!validName(name)) return std::nullopt;
  return fileio::entryFor(theDisk.folder(), name);
}

std::string pathForWriting(std::string_view name) { return findFile(name).value_or(std::string(name)); }

// Opening does not block: a FIFO with no writer opens at once, and is then
// refused with every other kind of file.
Source openRegular(const std::string& name, int64_t& size) {
  if (auto bytes = theDisk.entry(name)) {
    size = static_cast<int64_t>(bytes->size());
    return Source(std::move(bytes));
  }
  const int folder = theDisk.folder();
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) return {};
  Source file(::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Checked again on what was opened: the entry may have changed in between.
  if (!file.valid() || ::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  size = static_cast<int64_t>(status.st_size);
  return file;
}

Source openRegular(const std::string& name) {
  int64_t size = 0;
  return openRegular(name, size);
}

// "File not found" says, for the user, which name was looked for and where.
[[noreturn]] void fileNotFound(std::string_view name, const std::string& reason) {
  raiseError(kFileNotFound, std::string(name) + " (in " + theDisk.folderName() + ")" + (reason.empty() ? "" : ": " + reason));
}

std::string whyNotReadable(const std::string& name) {
  if (theDisk.entry(name)) return "";
  const int folder = theDisk.folder();
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, 0) != 0) return std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return "a directory, not a file";
  if (S_ISFIFO(status.st_mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device, not a regular file";
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return "";
}

std::string placeInFile(std::string_view name, int64_t byte) {
  return std::string(name) + (byte > 0 ? ", byte " + std::to_string(byte) : "") + " (in " + theDisk.folderName() + ")";
}

// A name on disk as given, as a regular file, is opened at once (every view
// reopens 3D.DAT, and must see it as it is now); any other (no such entry,
// another case, a directory, a FIFO or a device, which are never opened, a
// file that cannot be opened) takes the whole look-up.
ExistingFile openExisting(std::string_view name) {
  ExistingFile found;
  if (validName(name)) {
    found.name = std::string(name);
    found.disk = openRegular(found.name, found.size);
    if (found.disk.valid()) return found;
  }
  auto onDisk = findFile(name);
  if (!onDisk) fileNotFound(name);
  found.name = *onDisk;
  found.disk = openRegular(found.name, found.size);
  if (!found.disk.valid()) fileNotFound(name, whyNotReadable(found.name));
  return found;
}

size_t readFromDisk(const Source& file, int64_t offset, char* target, size_t count) {
  if (file.inMemory()) {
    const std::string& bytes = file.bytes();
    if (offset < 0 || static_cast<uint64_t>(offset) >= bytes.size()) return 0;
    const size_t copied = std::min(count, bytes.size() - static_cast<size_t>(offset));
    std::memcpy(target, bytes.data() + offset, copied);
    return copied;
  }
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(file.fd(), target + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raiseError(kFileNotFound);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// Opened without blocking: a FIFO that nobody reads cannot be opened (so it
// is a file that cannot be created) rather than a wait for a reader.
DiskWrite writeToDisk(const std::string& name, const char* how, std::string_view bytes) {
  if (auto old = theDisk.entry(name)) {
    theDisk.put(name, (how[0] == 'a' ? *old : std::string()) + std::string(bytes));
    return DiskWrite::kDone;
  }
  const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (how[0] == 'a' ? O_APPEND : O_TRUNC);
  const int fd = ::openat(theDisk.folder(), name.c_str(), flags, 0666);
  if (fd < 0) return DiskWrite::kCannotOpen;
  // Writes wait as usual once it is open.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, how);
  if (file == nullptr) {
    ::close(fd);
    return DiskWrite::kCannotOpen;
  }
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed ? DiskWrite::kDone : DiskWrite::kFull;
}

}  // namespace internal

// ---- the services for the program's modules (files.h) ----------------------

using namespace internal;

std::string placeOnDisk(std::string_view name) { return placeInFile(name, 0); }

FileCheck checkFile(std::string_view name) {
  FileCheck check;
  const int folder = theDisk.folder();
  const std::optional<std::string> onDisk = findFile(name);
  if (!onDisk) {
    const std::string exact(name);
    struct stat status {};
    if (validName(name) && ::fstatat(folder, exact.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT) {
      check.trouble = FileTrouble::kUnreadable;
      check.reason = std::strerror(errno);
    } else if (validName(name) && ::fstatat(folder, exact.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode)) {
      check.trouble = FileTrouble::kDirectory;
    } else {
      check.trouble = FileTrouble::kMissing;
    }
    return check;
  }
  if (auto bytes = theDisk.entry(*onDisk)) {
    check.size = static_cast<int64_t>(bytes->size());
    return check;
  }
  struct stat status {};
  if (::fstatat(folder, onDisk->c_str(), &status, 0) != 0) {
    check.trouble = errno == ENOENT ? FileTrouble::kMissing : FileTrouble::kUnreadable;
    check.reason = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    check.trouble = FileTrouble::kNotRegular;
  } else if (const int fd = ::openat(folder, onDisk->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); fd < 0) {
    check.trouble = FileTrouble::kUnreadable;
    check.reason = std::strerror(errno);
  } else {
    ::close(fd);
    check.size = static_cast<int64_t>(status.st_size);
  }
  return check;
}

}  // namespace platform
