// The disk under the numbered files and the memory images (file_access.cpp):
// names looked up regardless of case, regular files opened without blocking,
// reads at an offset, writes of whole pieces. Included by the platform's file
// code only (files.cpp, text_items.cpp, memory_images.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace platform::internal {

// A descriptor of a file opened for reading, closed with it.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

char asciiUpper(char c);
// A name of the current directory: not empty, not "." or "..", no "/", "\"
// or 0x00. checkName raises "Bad file name" for any other.
bool validName(std::string_view name);
void checkName(std::string_view name);

// The directory entry `name` stands for, if there is one: an exact match
// wins, otherwise the first entry in byte order that matches ignoring ASCII
// case; directories never match.
std::optional<std::filesystem::path> findFile(std::string_view name);
// The entry a write to `name` goes to: the existing one, or a new one as given.
std::filesystem::path pathForWriting(std::string_view name);

// `path` opened for reading when it is a regular file (through any symbolic
// links), else nothing (an invalid Descriptor). Opening does not block.
// `size` is then its size as opened.
Descriptor openRegular(const std::filesystem::path& path, int64_t& size);
Descriptor openRegular(const std::filesystem::path& path);

// "File not found", naming `name` and the folder it was looked for in, and
// the system's reason when there is one beyond absence ("Permission
// denied", "a FIFO, not a regular file").
[[noreturn]] void fileNotFound(std::string_view name, const std::string& reason = {});
// Why `path` cannot be opened as a regular file for reading; empty when it can.
std::string whyNotReadable(const std::filesystem::path& path);
// The detail of an error in the file at `path`: "NAME, byte N (in FOLDER)",
// N counted from 1; without the byte when N is 0.
std::string placeInFile(const std::filesystem::path& path, int64_t byte);

// A regular file opened for reading, with its size when it was opened.
struct ExistingFile {
  std::filesystem::path path;
  Descriptor disk;
  int64_t size = 0;
};
// The regular file `name` stands for, opened for reading; "File not found"
// when there is none.
ExistingFile openExisting(std::string_view name);

// Up to `count` bytes of the disk file from `offset` into `target`; fewer at
// its end. A read the system refuses is "File not found".
size_t readFromDisk(const Descriptor& file, int64_t offset, char* target, size_t count);

enum class DiskWrite { kDone, kCannotOpen, kFull };
// Writes `bytes` to `path` ("wb" replaces, "ab" appends), opened without
// blocking: a FIFO that nobody reads is kCannotOpen.
DiskWrite writeToDisk(const std::filesystem::path& path, const char* how, std::string_view bytes);

}  // namespace platform::internal
