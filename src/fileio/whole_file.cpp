// Files written whole (whole_file.h): the temporary file beside the target, the
// rename, and the list of temporaries removed when SIGINT or SIGTERM ends
// the process. The list is fixed storage so the signal handler touches only
// what is safe there (atomic flags, unlink, raise).
#include "fileio/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  for (int i = 0; i < kSlots; ++i) {
    if (slotUsed[i].load(std::memory_order_acquire)) ::rmdir(slotNames[i]);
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

}  // namespace

OutputFile::~OutputFile() { abandon(); }

void OutputFile::fail(int error) {
  if (error_.empty()) error_ = "cannot write " + path_ + ": " + std::strerror(error != 0 ? error : EIO);
}

bool OutputFile::open(const std::string& path) {
  abandon();
  path_ = path;
  target_ = path;
  error_.clear();
  buffer_.clear();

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
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) fail(errno);
    return fd_ >= 0;
  }

  // A symbolic link stays; the file it names is replaced.
  struct stat link {};
  if (exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  const std::filesystem::path target(target_);
  const std::filesystem::path folder = target.parent_path();
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));
    temporary_ = (folder.empty() ? std::filesystem::path(name) : folder / name).string();
    // Listed before it exists, so no signal finds it unlisted.
    slot_ = registerTemporary(temporary_);
    if (slot_ < 0) {
      temporary_.clear();
      fail(ENAMETOOLONG);
      return false;
    }
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    const int error = errno;
    unregisterTemporary(slot_);
    temporary_.clear();
    if (error != EEXIST) {
      fail(error);
      return false;
    }
  }
  if (fd_ < 0) {
    fail(EEXIST);
    return false;
  }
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
  if (ok() && !temporary_.empty() && ::fsync(fd_) != 0) fail(errno);
  if (::close(fd_) != 0 && errno != EINTR) fail(errno);
  fd_ = -1;
  return ok();
}

bool OutputFile::putInPlace() {
  if (temporary_.empty()) return ok();
  if (ok() && ::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  if (!ok()) ::unlink(temporary_.c_str());
  unregisterTemporary(slot_);
  temporary_.clear();
  return ok();
}

bool OutputFile::commit() {
  const bool finished = finishWriting();
  if (!finished) {
    abandon();
    return false;
  }
  return putInPlace();
}

void OutputFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    unregisterTemporary(slot_);
    temporary_.clear();
  }
  buffer_.clear();
}

ScratchFolder::ScratchFolder() {
  const std::filesystem::path system = std::filesystem::temp_directory_path();
  std::string pattern = (system / "taluko-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch folder in " + system.string() + ": " + std::strerror(errno));
  }
  path_ = pattern;
  listed_.push_back(registerTemporary(pattern));
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  for (int& entry : listed_) unregisterTemporary(entry);
}

std::filesystem::path ScratchFolder::file(const std::string& name) {
  const std::filesystem::path file = path_ / name;
  listed_.push_back(registerTemporary(file.string()));
  return file;
}

std::string ScratchFolder::read(const std::string& name) const {
  const std::filesystem::path file = path_ / name;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + file.string());
  return bytes;
}

bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile file(path);
  if (file.write(bytes) && file.commit()) return true;
  error = file.error();
  return false;
}

bool commitTogether(OutputFile& first, OutputFile& second) {
  const bool firstDone = first.finishWriting();
  const bool secondDone = second.finishWriting();
  if (!firstDone || !secondDone) {
    first.abandon();
    second.abandon();
    return false;
  }
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  const bool firstInPlace = first.putInPlace();
  if (!firstInPlace) second.abandon();
  const bool secondInPlace = firstInPlace && second.putInPlace();
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return firstInPlace && secondInPlace;
}

}  // namespace fileio
