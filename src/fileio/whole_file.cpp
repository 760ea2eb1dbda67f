// Files written whole (whole_file.h): the temporary file beside the target
// (nameless where the file system allows, O_TMPFILE), the rename, the sync of
// the folder, and the list of temporaries removed when SIGINT or SIGTERM ends
// the process. The list is fixed storage so the signal handler touches only
// what is safe there (atomic flags, unlink, raise).
#include "fileio/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace fileio {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

// ---- temporaries removed on a signal --------------------------------------

constexpr int kSlots = 32;
char slotNames[kSlots][PATH_MAX];
std::atomic<bool> slotUsed[kSlots];
std::mutex slotsMutex;  // between threads that open outputs; never taken in the handler

extern "C" void removeTemporariesAndDie(int signal) {
  for (int i = 0; i < kSlots; ++i) {
    if (slotUsed[i].load(std::memory_order_acquire)) ::unlink(slotNames[i]);
  }
  // SA_RESETHAND put the default action back, SA_NODEFER lets it act now.
  ::raise(signal);
}

// Removes temporaries on SIGINT and SIGTERM unless the signal is already
// handled or ignored by someone else (the window's SDL ends its loop on
// them, and the output is then finished or abandoned as usual).
void installSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : {SIGINT, SIGTERM}) {
      struct sigaction before {};
      if (::sigaction(signal, nullptr, &before) != 0) continue;
      if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = removeTemporariesAndDie;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      ::sigaction(signal, &action, nullptr);
    }
  });
}

int registerTemporary(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  installSignalHandlers();
  std::lock_guard lock(slotsMutex);
  for (int i = 0; i < kSlots; ++i) {
    if (slotUsed[i].load(std::memory_order_relaxed)) continue;
    std::memcpy(slotNames[i], name.c_str(), name.size() + 1);
    slotUsed[i].store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void unregisterTemporary(int& slot) {
  if (slot < 0) return;
  slotUsed[slot].store(false, std::memory_order_release);
  slot = -1;
}

// ---- where an output goes --------------------------------------------------

// The descriptor a name such as /dev/stdout or /proc/self/fd/3 stands for, or
// -1. Written through a copy of it, so its position and append mode are kept.
int namedDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const size_t length = std::strlen(prefix);
    if (path.compare(0, length, prefix) != 0 || path.size() == length) continue;
    char* end = nullptr;
    const long number = std::strtol(path.c_str() + length, &end, 10);
    if (*end == '\0' && number >= 0 && number <= INT_MAX) return static_cast<int>(number);
  }
  return -1;
}

bool writeAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, bytes, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (done == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}


// ---- names ------------------------------------------------------------------

// The longest name the folder takes (255 on the usual file systems).
size_t nameLimit(const std::string& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// Room kept in a temporary's name for "PID-N".
constexpr size_t kNumbersRoom = 21;

// A byte count of at most `bytes` of `name` that does not end inside a UTF-8
// sequence.
size_t utf8Cut(const std::string& name, size_t bytes) {
  if (bytes >= name.size()) return name.size();
  while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80) --bytes;
  return bytes;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The file a path names once symbolic links are followed, whether it exists
// or not (a dangling link names the file to be made). Up to 40 links, as the
// system follows.
std::string followedLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<size_t>(length) >= link.size()) return current;
    link.resize(static_cast<size_t>(length));
    current = link.front() == '/' ? link : joined(folderOf(current), link);
  }
  return current;
}

bool parseNumber(std::string_view text, long& value) {
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// A process of this number is gone (not merely someone else's).
bool processGone(long pid) { return pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// The process number in NAME = PREFIX PID SEPARATOR REST, or -1.
long processIn(const std::string& name, const std::string& prefix, char separator) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  const size_t end = name.find(separator, prefix.size());
  if (end == std::string::npos || end + 1 >= name.size()) return -1;
  long pid = -1;
  if (!parseNumber(std::string_view(name).substr(prefix.size(), end - prefix.size()), pid)) return -1;
  return pid;
}

}  // namespace

std::string temporaryPrefix(const std::string& name, size_t limit) {
  const std::string whole = "." + name + ".tmp-";
  if (limit > kNumbersRoom && whole.size() + kNumbersRoom <= limit) return whole;
  // Too long with the numbers: a cut of the name and a hash of the whole.
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", hash);
  const std::string end = std::string("~") + hex + ".tmp-";
  const size_t room = limit > kNumbersRoom + end.size() + 1 ? limit - kNumbersRoom - end.size() - 1 : 0;
  return "." + name.substr(0, utf8Cut(name, room)) + end;
}

size_t removeStaleTemporaries(const std::string& target) {
  const std::string folder = folderOf(target);
  const std::string prefix = temporaryPrefix(nameOf(target), nameLimit(folder));
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return 0;
  size_t removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    const long pid = processIn(name, prefix, '-');
    long counter = 0;
    if (pid < 0 || pid == ::getpid() || !parseNumber(std::string_view(name).substr(name.find('-', prefix.size()) + 1), counter)) {
      continue;
    }
    struct stat status {};
    if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
    if (processGone(pid) && ::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::fail(int error) {
  if (!error_.empty()) return;
  error_ = "cannot write " + path_ + ": ";
  if (error == ENXIO && fifo_) {
    error_ += "nothing reads the FIFO (" + std::string(std::strerror(error)) + ")";
  } else {
    error_ += std::strerror(error != 0 ? error : EIO);
  }
}

// The next name for a temporary of the target, listed for removal on a
// signal before it exists, so no signal finds it unlisted.
bool OutputFile::listTemporaryName() {
  static std::atomic<unsigned> counter{0};
  const std::string folder = folderOf(target_);
  const std::string prefix = temporaryPrefix(nameOf(target_), nameLimit(folder));
  temporary_ = joined(folder, prefix + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
  slot_ = registerTemporary(temporary_);
  if (slot_ >= 0) return true;
  temporary_.clear();
  fail(ENAMETOOLONG);
  return false;
}

void OutputFile::dropTemporaryName() {
  unregisterTemporary(slot_);
  temporary_.clear();
}

bool OutputFile::openStraight(const std::string& path) {
  // Without O_NONBLOCK a FIFO with no reader would block here for ever;
  // with it the open fails at once (ENXIO). Writes then block as usual.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd_ < 0) {
    fail(errno);
    return false;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

// A file with no name in the target's folder (O_TMPFILE), named only once it
// is complete, so a kill while it is written leaves nothing. False, with
// ok(), where the file system has no such files.
bool OutputFile::openNameless() {
#ifdef O_TMPFILE
  static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
  if (!linkable) return false;
  const std::string folder = folderOf(target_);
  fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    nameless_ = true;
    return true;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(errno);
#endif
  return false;
}

// Lists fresh temporary names until `make` creates the file under one (it
// returns errno, 0 on success); a name another file holds (EEXIST) is tried
// no further, any other failure ends the attempt.
template <typename Make>
bool OutputFile::underFreshName(Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!listTemporaryName()) return false;
    const int error = make();
    if (error == 0) return true;
    dropTemporaryName();
    if (error != EEXIST) {
      fail(error);
      return false;
    }
  }
  fail(EEXIST);
  return false;
}

bool OutputFile::openNamed() {
  return underFreshName([this] {
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    return fd_ >= 0 ? 0 : errno;
  });
}

// Gives the nameless file its temporary name, just before the rename.
bool OutputFile::nameNameless() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (!underFreshName([&] {
        const bool linked = ::linkat(fd_, "", AT_FDCWD, temporary_.c_str(), AT_EMPTY_PATH) == 0 ||
                            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0;
        return linked ? 0 : errno;
      })) {
    return false;
  }
  nameless_ = false;
  return true;
}

bool OutputFile::open(const std::string& path) {
  abandon();
  path_ = path;
  target_ = path;
  error_.clear();
  buffer_.clear();
  nameless_ = false;
  fifo_ = false;

  // Not a place for a file of ours: written straight.
  if (const int named = namedDescriptor(path); named >= 0) {
    fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) fail(errno);
    return fd_ >= 0;
  }
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  const bool underSystem = path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
  if ((exists && !S_ISREG(status.st_mode)) || underSystem) {
    fifo_ = exists && S_ISFIFO(status.st_mode);
    return openStraight(path);
  }

  // A symbolic link stays, dangling or not: the file it names is replaced,
  // or made.
  target_ = followedLinks(path);
  removeStaleTemporaries(target_);
  if (!openNameless() && (!ok() || !openNamed())) return false;
  // A file replaced keeps its permissions; a new one gets the usual ones.
  if (exists) (void)::fchmod(fd_, status.st_mode & 07777);
  return true;
}

bool OutputFile::flushBuffer() {
  if (!ok()) return false;
  if (!buffer_.empty() && !writeAll(fd_, buffer_.data(), buffer_.size())) fail(errno);
  buffer_.clear();
  return ok();
}

bool OutputFile::write(std::string_view bytes) {
  if (fd_ < 0 || !ok()) {
    if (ok()) fail(EBADF);
    return false;
  }
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (!flushBuffer()) return false;
    if (bytes.size() >= kBufferSize) {
      if (!writeAll(fd_, bytes.data(), bytes.size())) fail(errno);
      return ok();
    }
  }
  buffer_.append(bytes);
  return true;
}

bool OutputFile::finishWriting() {
  if (fd_ < 0) {
    if (ok()) fail(EBADF);
    return false;
  }
  flushBuffer();
  const bool replacing = nameless_ || !temporary_.empty();
  if (ok() && replacing && ::fsync(fd_) != 0) fail(errno);
  if (ok() && nameless_) nameNameless();
  if (::close(fd_) != 0 && errno != EINTR) fail(errno);
  fd_ = -1;
  nameless_ = false;
  return ok();
}

bool OutputFile::putInPlace() {
  if (temporary_.empty()) return ok();
  if (ok() && ::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  if (!ok()) ::unlink(temporary_.c_str());
  dropTemporaryName();
  return ok();
}

// The rename is kept over a power loss once the folder is synced. A file
// system that cannot sync a folder (EINVAL) is left as it is.
bool OutputFile::syncFolder() {
  if (!ok()) return false;
  const std::string folder = folderOf(target_);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ok();
  if (::fsync(fd) != 0 && errno != EINVAL) fail(errno);
  ::close(fd);
  return ok();
}

bool OutputFile::commit() {
  const bool replacing = !temporary_.empty() || nameless_;
  if (!finishWriting()) {
    abandon();
    return false;
  }
  return putInPlace() && (!replacing || syncFolder());
}

void OutputFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  nameless_ = false;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    dropTemporaryName();
  }
  buffer_.clear();
}

bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile file(path);
  if (file.write(bytes) && file.commit()) return true;
  error = file.error();
  return false;
}

bool commitTogether(const std::vector<OutputFile*>& outputs) {
  // Every file complete and named beside its target before anything is
  // replaced.
  bool finished = true;
  for (OutputFile* output : outputs) finished = output->finishWriting() && finished;
  if (!finished) {
    for (OutputFile* output : outputs) output->abandon();
    return false;
  }
  // The renames alone, one after another, with SIGINT and SIGTERM held.
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  size_t done = 0;
  while (done < outputs.size() && outputs[done]->putInPlace()) ++done;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (done < outputs.size()) {
    for (size_t i = done + 1; i < outputs.size(); ++i) outputs[i]->abandon();
    if (done > 0) {
      std::string replaced;
      for (size_t i = 0; i < done; ++i) replaced += (i > 0 ? ", " : "") + outputs[i]->path();
      outputs[done]->error_ += " (already replaced: " + replaced + ")";
    }
    return false;
  }
  // Each folder synced once.
  bool synced = true;
  std::vector<std::string> folders;
  for (OutputFile* output : outputs) {
    const std::string folder = folderOf(output->target_);
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    synced = output->syncFolder() && synced;
  }
  return synced;
}

std::string firstError(const std::vector<OutputFile*>& outputs) {
  for (const OutputFile* output : outputs) {
    if (!output->ok()) return output->error();
  }
  return "";
}

bool samePlace(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
    // A device (/dev/null) takes any number of writers, each as if alone.
    if (S_ISCHR(first.st_mode)) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  if (a == b) return true;
  // Not both there: the same file once links are followed and the folder is
  // made absolute.
  std::error_code ec;
  auto placeOf = [&ec](const std::string& path) {
    const std::filesystem::path whole = std::filesystem::absolute(followedLinks(path), ec);
    return ec ? whole : std::filesystem::weakly_canonical(whole, ec);
  };
  const std::filesystem::path x = placeOf(a);
  if (ec) return false;
  const std::filesystem::path y = placeOf(b);
  return !ec && x == y;
}

}  // namespace fileio
