// The disk under the numbered files and the memory images (file_access.cpp):
// names found by the demo's rule on the machine's disk (disk.h), regular
// files opened without blocking, reads at an offset, writes of whole pieces.
// Included by the platform's file code only (files.cpp, text_items.cpp,
// memory_images.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::internal {

// A file opened for reading, closed with it: a descriptor of a file in the
// disk's folder, or the bytes of an entry in memory as they were when opened.
class Source {
 public:
  Source() = default;
  explicit Source(int fd) : fd_(fd) {}
  explicit Source(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  Source(Source&& other) noexcept : fd_(std::exchange(other.fd_, -1)), bytes_(std::move(other.bytes_)) {}
  Source& operator=(Source&& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(bytes_, other.bytes_);
    return *this;
  }
  ~Source();
  bool valid() const { return fd_ >= 0 || bytes_ != nullptr; }
  bool inMemory() const { return bytes_ != nullptr; }
  int fd() const { return fd_; }
  const std::string& bytes() const { return *bytes_; }

 private:
  int fd_ = -1;
  std::shared_ptr<const std::string> bytes_;
};

// A name of the disk's folder: not empty, not "." or "..", no "/", "\" or
// 0x00. checkName raises "Bad file name" for any other.
bool validName(std::string_view name);
void checkName(std::string_view name);

// The name on the disk that `name` stands for, if any: an entry in memory
// as `name` is given, else the folder's entry by the demo's rule.
std::optional<std::string> findFile(std::string_view name);
// The name a write to `name` goes to: the existing one, or a new one as given.
std::string pathForWriting(std::string_view name);

// The name on disk `name` opened for reading when it is an entry in memory
// or a regular file (through any symbolic links), else nothing (an invalid
// Source). Opening does not block. `size` is then its size as opened.
Source openRegular(const std::string& name, int64_t& size);
Source openRegular(const std::string& name);

// "File not found", naming `name` and the disk's folder, and the system's
// reason when there is one beyond absence ("Permission denied", "a FIFO, not
// a regular file").
[[noreturn]] void fileNotFound(std::string_view name, const std::string& reason = {});
// Why the name on disk `name` cannot be opened as a regular file for
// reading; empty when it can.
std::string whyNotReadable(const std::string& name);
// The detail of an error in the file `name`: "NAME, byte N (in FOLDER)", N
// counted from 1; without the byte when N is 0.
std::string placeInFile(std::string_view name, int64_t byte);

// A regular file opened for reading, with its size when it was opened.
struct ExistingFile {
  std::string name;
  Source disk;
  int64_t size = 0;
};
// The regular file `name` stands for, opened for reading; "File not found"
// when there is none.
ExistingFile openExisting(std::string_view name);

// Up to `count` bytes of the file from `offset` into `target`; fewer at its
// end. A read the system refuses is "File not found".
size_t readFromDisk(const Source& file, int64_t offset, char* target, size_t count);

enum class DiskWrite { kDone, kCannotOpen, kFull };
// Writes `bytes` to the name on disk `name` ("wb" replaces, "ab" appends),
// opened without blocking: a FIFO that nobody reads is kCannotOpen.
DiskWrite writeToDisk(const std::string& name, const char* how, std::string_view bytes);

}  // namespace platform::internal
