// The disk under the numbered files and the memory images (file_access.h).
//
// Names are looked up in the current directory ignoring ASCII case: an exact
// match wins, otherwise the first matching entry in byte order. A name that
// matches nothing is created as given. Directories never match. An exact
// name on disk as a regular file is opened without reading the directory.
//
// Only regular files are read: a FIFO, device or socket, or a symbolic link
// to one, is "File not found", found out without waiting on it (the file is
// opened without blocking, then checked). A file that cannot be opened or
// read is "File not found" too. Writing opens without blocking as well: a
// FIFO that nobody reads is a file that cannot be created.
#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/error.h"

namespace platform::internal {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool validName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void checkName(std::string_view name) {
  if (!validName(name)) raiseError(kBadFileName);
}

// The directory entry `name` stands for, if there is one. An exact match
// wins, so a name that is there as it is, and is no directory, needs no
// reading of the directory (every open of a bundled file, every view's
// 3D.DAT); any other case lists the directory.
std::optional<std::filesystem::path> findFile(std::string_view name) {
  if (validName(name)) {
    const std::string exact(name);
    struct stat status {};
    if (::stat(exact.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) return std::filesystem::path(exact);
  }
  std::error_code ec;
  std::optional<std::string> best;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string candidate = entry.path().filename().string();
    if (!sameIgnoringCase(candidate, name)) continue;
    std::error_code typeError;
    if (entry.is_directory(typeError)) continue;
    if (candidate == name) return std::filesystem::path(candidate);
    if (!best || candidate < *best) best = candidate;
  }
  if (best) return std::filesystem::path(*best);
  return std::nullopt;
}

// The entry a write to `name` goes to: the existing one, or a new one as given.
std::filesystem::path pathForWriting(std::string_view name) {
  auto found = findFile(name);
  return found ? *found : std::filesystem::path(std::string(name));
}

// `path` opened for reading when it is a regular file (through any symbolic
// links), else nothing. Opening does not block: a FIFO with no writer opens
// at once, and is then refused with every other kind of file.
// `size` is then its size as opened.
Descriptor openRegular(const std::filesystem::path& path, int64_t& size) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Checked again on what was opened: the entry may have changed in between.
  if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  size = static_cast<int64_t>(status.st_size);
  return file;
}

Descriptor openRegular(const std::filesystem::path& path) {
  int64_t size = 0;
  return openRegular(path, size);
}

// "File not found" says, for the user, which name was looked for and where.
[[noreturn]] void fileNotFound(std::string_view name, const std::string& reason) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  raiseError(kFileNotFound, std::string(name) + " (in " + (ec ? std::string(".") : folder.string()) + ")" +
                                (reason.empty() ? "" : ": " + reason));
}

std::string whyNotReadable(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return "a directory, not a file";
  if (S_ISFIFO(status.st_mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device, not a regular file";
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return "";
}

std::string placeInFile(const std::filesystem::path& path, int64_t byte) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  return path.filename().string() + (byte > 0 ? ", byte " + std::to_string(byte) : "") + " (in " +
         (ec ? std::string(".") : folder.string()) + ")";
}

// The regular file `name` stands for, opened for reading; "File not found"
// when there is none. A name on disk as given, as a regular file, is opened
// at once (every view reopens 3D.DAT, and must see it as it is now); any other
// (no such entry, another case, a directory, a FIFO or a device, which are
// never opened, a file that cannot be opened) takes the whole lookup.
ExistingFile openExisting(std::string_view name) {
  ExistingFile found;
  if (validName(name)) {
    found.path = std::filesystem::path(std::string(name));
    found.disk = openRegular(found.path, found.size);
    if (found.disk.valid()) return found;
  }
  auto path = findFile(name);
  if (!path) fileNotFound(name);
  found.path = *path;
  found.disk = openRegular(found.path, found.size);
  if (!found.disk.valid()) fileNotFound(name, whyNotReadable(found.path));
  return found;
}

// Up to `count` bytes of the disk file from `offset` into `target`; fewer at
// its end. A read the system refuses is "File not found".
size_t readFromDisk(const Descriptor& file, int64_t offset, char* target, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(file.get(), target + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raiseError(kFileNotFound);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// Writes `bytes` to `path` ("wb" replaces, "ab" appends).
// Opened without blocking: a FIFO that nobody reads cannot be opened (so
// it is a file that cannot be created) rather than a wait for a reader.
DiskWrite writeToDisk(const std::filesystem::path& path, const char* how, std::string_view bytes) {
  const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (how[0] == 'a' ? O_APPEND : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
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

}  // namespace platform::internal
