// Files read from outside (the tools' pictures, sprite and palette files,
// fonts, the hex font): the one way the tools open them.
//
// Only regular files are read, through any symbolic links; a FIFO, device,
// socket or directory is refused at once, without waiting on it (the file is
// opened without blocking, then checked on what was opened). Reads are
// bounded: a whole file only up to a size the caller gives, a text line by
// line, each line up to a length the caller gives. Every failure is a
// message "PATH: REASON" with the system's own reason (a file that cannot be
// read for want of permission says so, and is not called missing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fileio {

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // False with error() when `path` is not a regular file that can be read.
  bool open(const std::string& path);
  // The whole file into `bytes` when it holds at most `limit` bytes.
  bool readAll(size_t limit, std::string& bytes);
  // The next line into `line`, without its LF or CR LF; false at the end
  // (error() empty) or on a failure, a line longer than `longest` included.
  bool readLine(size_t longest, std::string& line);
  // The file as a stdio stream, owned by the caller from then on (for
  // readers that take one, such as libpng); null when not open.
  std::FILE* releaseStream();

  int64_t size() const { return size_; }
  int lineNumber() const { return lineNumber_; }
  const std::string& error() const { return error_; }

 private:
  bool fill();
  void fail(const std::string& reason);

  std::string path_;
  int fd_ = -1;
  int64_t size_ = 0;
  std::string buffer_;
  size_t at_ = 0;
  bool ended_ = false;
  int lineNumber_ = 0;
  std::string error_;
};

// Reads `path` whole (at most `limit` bytes) into `bytes`; false with
// "PATH: REASON" in `error`.
bool readInput(const std::string& path, size_t limit, std::string& bytes, std::string& error);

}  // namespace fileio
