// Files read from outside (input_file.h).
#include "fileio/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fileio {
namespace {

// The most that one fill adds to the buffer, and so the most by which readAll can overshoot its
// limit before it notices.
constexpr size_t kPiece = 64 * 1024;

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Keeps the first reason only. A non-empty error_ also serves as the failed state: readLine
// refuses to go on once it is set.
void InputFile::fail(const std::string& reason) {
  if (error_.empty()) error_ = path_ + ": " + reason;
}

bool InputFile::open(const std::string& path) {
  // An object can be opened again: the old descriptor is closed and the reading state starts
  // afresh.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_ = path;
  error_.clear();
  buffer_.clear();
  at_ = 0;
  ended_ = false;
  lineNumber_ = 0;
  // Without blocking, so a FIFO with no writer opens at once and is refused.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    fail(std::strerror(errno));
    return false;
  }
  struct stat status {};
  const bool known = ::fstat(fd_, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    // The message is made before the close, which could change errno.
    fail(known ? kindOf(status.st_mode) : std::strerror(errno));
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // Non-blocking mode was wanted for the opening alone. It is cleared so that later reads, also
  // those through a released stream, are ordinary ones.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  size_ = static_cast<int64_t>(status.st_size);
  return true;
}

// Drops the bytes already consumed, then appends up to one piece. This moves at_ to 0, so a
// position in buffer_ found earlier is no longer valid. False means the end or a failure, and
// error_ tells which.
bool InputFile::fill() {
  if (ended_ || fd_ < 0) return false;
  if (at_ > 0) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  const size_t had = buffer_.size();
  buffer_.resize(had + kPiece);
  ssize_t got = 0;
  do {
    got = ::read(fd_, buffer_.data() + had, kPiece);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    fail(std::strerror(errno));
    // A failed read is handled as an empty one: the resize below removes the unused room and
    // ended_ stops further reads.
    got = 0;
  }
  buffer_.resize(had + static_cast<size_t>(got));
  if (got == 0) ended_ = true;
  return got > 0;
}

bool InputFile::readAll(size_t limit, std::string& bytes) {
  bytes.clear();
  if (fd_ < 0) return false;
  // Refuses a large file before reading it. The loop below checks again, because a file can grow
  // after its size was taken.
  if (static_cast<uint64_t>(size_) > limit) {
    fail("too large (" + std::to_string(size_) + " bytes, at most " + std::to_string(limit) + " are read)");
    return false;
  }
  while (fill()) {
    if (buffer_.size() - at_ > limit) {
      fail("too large (more than " + std::to_string(limit) + " bytes are read)");
      return false;
    }
  }
  if (!error_.empty()) return false;
  bytes = buffer_.substr(at_);
  buffer_.clear();
  at_ = 0;
  return true;
}

// For "ab", CR, LF, "cd" the first call finds the LF at 3, drops the CR and returns "ab" with at_
// at 4. The second finds no LF and returns "cd" once the end is reached. A final LF adds no empty
// line.
bool InputFile::readLine(size_t longest, std::string& line) {
  line.clear();
  if (fd_ < 0 || !error_.empty()) return false;
  for (;;) {
    const size_t end = buffer_.find('\n', at_);
    if (end != std::string::npos || ended_) {
      if (end == std::string::npos && at_ >= buffer_.size()) return false;
      const size_t stop = end == std::string::npos ? buffer_.size() : end;
      line.assign(buffer_, at_, stop - at_);
      at_ = end == std::string::npos ? buffer_.size() : end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++lineNumber_;
      if (line.size() > longest) {
        fail("line " + std::to_string(lineNumber_) + " is longer than " + std::to_string(longest) + " bytes");
        return false;
      }
      return true;
    }
    // Stops a line without an LF from filling memory. The slack leaves room for the line ending:
    // with longest 80, 81 waiting bytes may still be 80 and a CR, but 83 cannot fit.
    if (buffer_.size() - at_ > longest + 2) {
      fail("line " + std::to_string(lineNumber_ + 1) + " is longer than " + std::to_string(longest) + " bytes");
      return false;
    }
    // At a plain end the loop goes round once more, now with ended_ set, to deliver an
    // unterminated last line.
    if (!fill() && !error_.empty()) return false;
  }
}

// The stream continues from the descriptor's position and does not get bytes already in buffer_,
// so call this before reading anything.
std::FILE* InputFile::releaseStream() {
  if (fd_ < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd_, "rb");
  if (stream == nullptr) {
    fail(std::strerror(errno));
    ::close(fd_);
  }
  fd_ = -1;
  return stream;
}

bool readInput(const std::string& path, size_t limit, std::string& bytes, std::string& error) {
  InputFile file;
  if (file.open(path) && file.readAll(limit, bytes)) return true;
  error = file.error();
  return false;
}

}  // namespace fileio
