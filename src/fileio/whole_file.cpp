// Files written whole (whole_file.h): the temporary file beside the target
// (nameless where the file system allows, O_TMPFILE), the rename, the sync of
// the folder, the locks that tell a live process's temporaries from a dead
// one's, and the list of temporaries removed when a signal ends the process.
// Every temporary is named relative to its folder's descriptor, so only the
// target's own path need fit PATH_MAX. The list is fixed storage so the
// signal handler touches only what is safe there (atomic flags, unlinkat,
// raise).
#include "fileio/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace fileio {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

// ---- temporaries removed on a signal --------------------------------------

// The signals that end a process by default and that a user or the system
// sends (a hang-up, a quit, a timer, a pipe with no reader): a temporary is
// removed before the process ends by one of them.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};

// Each entry is a name in a folder held open: files first, then folders.
constexpr int kSlots = 1024;
char slotNames[kSlots][NAME_MAX + 1];
int slotFolders[kSlots];
bool slotIsFolder[kSlots];
std::atomic<bool> slotUsed[kSlots];
std::mutex slotsMutex;  // between threads that open outputs; never taken in the handler

extern "C" void removeTemporariesAndDie(int signal) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kSlots; ++i) {
      if (!slotUsed[i].load(std::memory_order_acquire) || slotIsFolder[i] != (pass == 1)) continue;
      ::unlinkat(slotFolders[i], slotNames[i], pass == 1 ? AT_REMOVEDIR : 0);
    }
  }
  // SA_RESETHAND put the default action back, SA_NODEFER lets it act now.
  ::raise(signal);
}

// Removes temporaries on the ending signals unless a signal is already
// handled or ignored by someone else (the window's SDL ends its loop on
// SIGINT and SIGTERM, and the output is then finished or abandoned as
// usual). SIGXFSZ, a file past `ulimit -f`, is ignored instead of ending the
// process unannounced: the write then fails with EFBIG and says so.
void installSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : kEndingSignals) {
      struct sigaction before {};
      if (::sigaction(signal, nullptr, &before) != 0) continue;
      if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = removeTemporariesAndDie;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      ::sigaction(signal, &action, nullptr);
    }
    struct sigaction before {};
    if (::sigaction(SIGXFSZ, nullptr, &before) == 0 && (before.sa_flags & SA_SIGINFO) == 0 &&
        before.sa_handler == SIG_DFL) {
      ::signal(SIGXFSZ, SIG_IGN);
    }
  });
}

// The slot of `name` in `folder`, listed for removal on a signal; -1 with
// errno set when the name is too long or the list is full.
int registerTemporary(int folder, const std::string& name, bool isFolder) {
  if (name.size() > NAME_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  installSignalHandlers();
  std::lock_guard lock(slotsMutex);
  for (int i = 0; i < kSlots; ++i) {
    if (slotUsed[i].load(std::memory_order_relaxed)) continue;
    std::memcpy(slotNames[i], name.c_str(), name.size() + 1);
    slotFolders[i] = folder;
    slotIsFolder[i] = isFolder;
    slotUsed[i].store(true, std::memory_order_release);
    return i;
  }
  errno = EMFILE;
  return -1;
}

void unregisterTemporary(int& slot) {
  if (slot < 0) return;
  slotUsed[slot].store(false, std::memory_order_release);
  slot = -1;
}

void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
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

// A regular file of the kernel's own (under /proc or /sys, wherever they are
// mounted): a setting, not a file of ours, and its folder takes no new files.
bool kernelFile(const std::string& path) {
  struct statfs system {};
  if (::statfs(path.c_str(), &system) != 0) return false;
  return system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC;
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

// The permissions a new file gets: 0666 less the umask. Read from the
// process's status where the system tells it, so the umask is never
// changed, not even for a moment.
mode_t newFileMode() {
  static const mode_t mode = [] {
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    bool found = false;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) != 0) continue;
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      found = true;
      break;
    }
    if (!found) {
      mask = ::umask(022);
      ::umask(mask);
    }
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// ---- names ------------------------------------------------------------------

// The longest name the folder takes (255 on the usual file systems).
size_t nameLimit(int folder) {
  const long limit = ::fpathconf(folder, _PC_NAME_MAX);
  return limit > 0 ? std::min<size_t>(static_cast<size_t>(limit), NAME_MAX) : 255;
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

// A folder held open for naming files in it: for reading where it may be
// read (so it can be listed, locked and synced), else only as a place.
int openFolder(const std::string& folder) {
  const char* name = folder.empty() ? "." : folder.c_str();
  const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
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

bool allDigits(std::string_view text) {
  return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether NAME is PREFIX, digits, SEPARATOR, then REST (`restLength` bytes,
// any when 0; digits only when `restDigits`).
bool namedLike(std::string_view name, std::string_view prefix, size_t restLength, bool restDigits) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  const size_t dash = name.find('-', prefix.size());
  if (dash == std::string_view::npos || !allDigits(name.substr(prefix.size(), dash - prefix.size()))) return false;
  const std::string_view rest = name.substr(dash + 1);
  if (rest.empty() || (restLength > 0 && rest.size() != restLength)) return false;
  return !restDigits || allDigits(rest);
}

// Takes the lock of the entry `name` of `folder` when no live process holds
// it: its descriptor, still naming that entry, or -1. Every live process
// holds the lock of each temporary it makes from the moment the temporary
// has its permissions until it is renamed or removed; one made but not yet
// given them (no permission bits at all, or a folder still marked sticky)
// is not taken either.
int lockOfTheDead(int folder, const char* name, bool isFolder) {
  struct stat before {};
  if (::fstatat(folder, name, &before, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (isFolder ? (!S_ISDIR(before.st_mode) || before.st_uid != ::getuid() || (before.st_mode & S_ISVTX) != 0)
               : (!S_ISREG(before.st_mode) || (before.st_mode & 07777) == 0)) {
    return -1;
  }
  const int flags = isFolder ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK | O_NOCTTY;
  int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {}, now {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 ||
      ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || opened.st_ino != now.st_ino ||
      opened.st_dev != now.st_dev) {
    closeDescriptor(fd);
  }
  return fd;
}

// Removes the temporaries named PREFIX PID-N in `folder` that no live
// process holds.
size_t removeDeadTemporaries(int folder, const std::string& prefix) {
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return 0;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return 0;
  }
  size_t removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (!namedLike(entry->d_name, prefix, 0, true)) continue;
    int lock = lockOfTheDead(::dirfd(listing), entry->d_name, false);
    if (lock < 0) continue;
    if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
    closeDescriptor(lock);
  }
  ::closedir(listing);
  return removed;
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
  int folder = openFolder(folderOf(target));
  if (folder < 0) return 0;
  const size_t removed = removeDeadTemporaries(folder, temporaryPrefix(nameOf(target), nameLimit(folder)));
  closeDescriptor(folder);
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
  const std::string prefix = temporaryPrefix(name_, nameLimit(folder_));
  temporary_ = prefix + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  slot_ = registerTemporary(folder_, temporary_, false);
  if (slot_ >= 0) return true;
  fail(errno);
  temporary_.clear();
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
  fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    nameless_ = true;
    // Held from now on, so its name, once it has one, is a live one.
    (void)::flock(fd_, LOCK_EX);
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

// A named temporary is made with no permissions at all, which marks it as
// being made; it gets them once its lock is held, so whoever finds it
// unlocked with permissions knows its process is gone.
bool OutputFile::openNamed() {
  if (!underFreshName([this] {
        fd_ = ::openat(folder_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0);
        return fd_ >= 0 ? 0 : errno;
      })) {
    return false;
  }
  (void)::flock(fd_, LOCK_EX);
  if (::fchmod(fd_, mode_) != 0) {
    fail(errno);
    abandon();
    return false;
  }
  return true;
}

// Gives the nameless file its temporary name, just before the rename.
bool OutputFile::nameNameless() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (!underFreshName([&] {
        const bool linked = ::linkat(fd_, "", folder_, temporary_.c_str(), AT_EMPTY_PATH) == 0 ||
                            ::linkat(AT_FDCWD, self.c_str(), folder_, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0;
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
  name_.clear();
  error_.clear();
  buffer_.clear();
  nameless_ = false;
  fifo_ = false;
  installSignalHandlers();

  // Not a place for a file of ours: written straight.
  if (const int named = namedDescriptor(path); named >= 0) {
    fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) fail(errno);
    return fd_ >= 0;
  }
  // What is there decides: a regular file is replaced, anything else (a
  // terminal, a FIFO, a device, a setting of the kernel's) is written to.
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) {
    // A loop of links, a folder that is a file, one that may not be searched.
    fail(errno);
    return false;
  }
  if (exists && (!S_ISREG(status.st_mode) || kernelFile(path))) {
    fifo_ = S_ISFIFO(status.st_mode);
    return openStraight(path);
  }

  // A symbolic link stays, dangling or not: the file it names is replaced,
  // or made.
  target_ = followedLinks(path);
  name_ = nameOf(target_);
  if (name_.empty() || name_ == "." || name_ == "..") {
    fail(EISDIR);
    return false;
  }
  folder_ = openFolder(folderOf(target_));
  if (folder_ < 0) {
    fail(errno);
    return false;
  }
  removeDeadTemporaries(folder_, temporaryPrefix(name_, nameLimit(folder_)));
  // A file replaced keeps its permissions, but not a set-user or set-group
  // ID: the new file is the writer's. A new one gets the usual ones.
  mode_ = exists ? (status.st_mode & 01777) : newFileMode();
  if (!openNameless() && (!ok() || !openNamed())) {
    abandon();
    return false;
  }
  if (nameless_ && exists) (void)::fchmod(fd_, mode_);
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
  // The lock stays held through a copy of the descriptor until the rename.
  if (ok() && !temporary_.empty()) lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 3);
  if (::close(fd_) != 0 && errno != EINTR) fail(errno);
  fd_ = -1;
  nameless_ = false;
  return ok();
}

bool OutputFile::putInPlace() {
  if (temporary_.empty()) return ok();
  if (ok() && ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) fail(errno);
  if (!ok()) ::unlinkat(folder_, temporary_.c_str(), 0);
  dropTemporaryName();
  closeDescriptor(lock_);
  return ok();
}

// The rename is kept over a power loss once the folder is synced. A file
// system that cannot sync a folder (EINVAL), or a folder that could only be
// opened as a place (EBADF), is left as it is.
bool OutputFile::syncFolder() {
  if (!ok()) return false;
  if (folder_ < 0) return true;
  if (::fsync(folder_) != 0 && errno != EINVAL && errno != EBADF) fail(errno);
  return ok();
}

bool OutputFile::commit() {
  const bool replacing = !temporary_.empty() || nameless_;
  if (!finishWriting()) {
    abandon();
    return false;
  }
  const bool done = putInPlace() && (!replacing || syncFolder());
  closeDescriptor(folder_);
  return done;
}

void OutputFile::abandon() {
  closeDescriptor(fd_);
  nameless_ = false;
  if (!temporary_.empty()) {
    ::unlinkat(folder_, temporary_.c_str(), 0);
    dropTemporaryName();
  }
  closeDescriptor(lock_);
  closeDescriptor(folder_);
  buffer_.clear();
}

bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile file(path);
  if (file.write(bytes) && file.commit()) return true;
  error = file.error();
  return false;
}

namespace {

// The folders of a set, each once (two descriptors of one folder would lock
// each other out), in one order for every process, so two sets never wait
// on each other.
std::vector<int> foldersOnce(const std::vector<int>& folders) {
  std::vector<std::pair<std::pair<dev_t, ino_t>, int>> known;
  for (int folder : folders) {
    struct stat status {};
    if (folder < 0 || ::fstat(folder, &status) != 0) continue;
    const auto id = std::make_pair(status.st_dev, status.st_ino);
    if (std::none_of(known.begin(), known.end(), [&](const auto& k) { return k.first == id; })) {
      known.emplace_back(id, folder);
    }
  }
  std::sort(known.begin(), known.end());
  std::vector<int> once;
  for (const auto& entry : known) once.push_back(entry.second);
  return once;
}

}  // namespace

bool commitTogether(const std::vector<OutputFile*>& outputs) {
  // Every file complete and named beside its target before anything is
  // replaced.
  bool finished = true;
  for (OutputFile* output : outputs) finished = output->finishWriting() && finished;
  if (!finished) {
    for (OutputFile* output : outputs) output->abandon();
    return false;
  }
  // The renames alone, one after another, each folder locked so another
  // set's renames into it wait for these, and with the ending signals held.
  std::vector<int> folders;
  for (const OutputFile* output : outputs) {
    if (!output->temporary_.empty()) folders.push_back(output->folder_);
  }
  folders = foldersOnce(folders);
  std::vector<int> locked;
  if (folders.size() > 0 && outputs.size() > 1) {
    for (int folder : folders) {
      while (::flock(folder, LOCK_EX) != 0 && errno == EINTR) {
      }
      locked.push_back(folder);
    }
  }
  sigset_t held, before;
  sigemptyset(&held);
  for (int signal : kEndingSignals) sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  size_t done = 0;
  while (done < outputs.size() && outputs[done]->putInPlace()) ++done;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  for (int folder : locked) ::flock(folder, LOCK_UN);
  if (done < outputs.size()) {
    for (size_t i = done + 1; i < outputs.size(); ++i) outputs[i]->abandon();
    if (done > 0) {
      std::string replaced;
      for (size_t i = 0; i < done; ++i) replaced += (i > 0 ? ", " : "") + outputs[i]->path();
      outputs[done]->error_ += " (already replaced: " + replaced + ")";
    }
    for (OutputFile* output : outputs) closeDescriptor(output->folder_);
    return false;
  }
  // Each folder synced once.
  bool synced = true;
  std::vector<std::pair<dev_t, ino_t>> syncedFolders;
  for (OutputFile* output : outputs) {
    struct stat status {};
    if (output->folder_ < 0 || ::fstat(output->folder_, &status) != 0) continue;
    const auto id = std::make_pair(status.st_dev, status.st_ino);
    if (std::find(syncedFolders.begin(), syncedFolders.end(), id) != syncedFolders.end()) continue;
    syncedFolders.push_back(id);
    synced = output->syncFolder() && synced;
  }
  for (OutputFile* output : outputs) closeDescriptor(output->folder_);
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
