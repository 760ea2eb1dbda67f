// The numbered files 1..255 (files.h): the table, opening, closing, writing
// and the binary reads. The text readers are text_items.cpp, the memory images
// memory_images.cpp, the disk and its names file_access.cpp.
//
// An input or binary file is read from the disk in pieces as the readers ask
// for them, never whole, so that memory stays small whatever a file's size:
// readFileBlock reads just the bytes asked for. A file reads as it was when
// opened, plus what this program wrote to it. An output or binary file
// collects what is written and adds it to the disk file on flushFile,
// closeFile, closeAllFiles or once 32 KiB are waiting. Writes always go to the
// end of the file. readFileBlock reads the file's bytes as they are and leaves
// the text readers' read position alone.
//
// A file that cannot be created is "Bad file name"; a write the disk refuses,
// "Disk full".
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "fileio/names.h"
#include "platform/error.h"
#include "platform/file_access.h"
#include "platform/host.h"
#include "platform/open_files.h"

namespace platform {
namespace internal {
namespace {

constexpr int16_t kLowestFileNumber = 1;
constexpr int16_t kHighestFileNumber = 255;
constexpr size_t kWriteBufferLimit = 32 * 1024;

std::map<int16_t, OpenFile> openFiles;

// Removes `file` from the open files, keeping its window for the next.
void forget(std::map<int16_t, OpenFile>::iterator it) {
  releaseWindow(it->second);
  openFiles.erase(it);
}

void forgetLastFile() { lastOpened = LastOpened{}; }

OpenFile& fileForWriting(int16_t number) {
  OpenFile& file = openedFile(number);
  if (file.mode == 'I') raiseError(kBadFileMode);
  return file;
}

// Adds what is waiting to the disk file; false when the disk refuses it.
bool writeOut(OpenFile& file) {
  if (file.mode == 'I' || file.waiting.empty()) return true;
  if (writeToDisk(file.name, "ab", file.waiting) != DiskWrite::kDone) return false;
  file.onDisk += static_cast<int64_t>(file.waiting.size());
  file.waiting.clear();
  // An entry in memory was read as it was: what was added is read anew.
  if (file.disk.inMemory()) file.disk = openRegular(file.name);
  return true;
}

int64_t lengthOf(const OpenFile& file) { return file.onDisk + static_cast<int64_t>(file.waiting.size()); }

}  // namespace

OpenFile& lookUpOpenFile(int16_t number) {
  auto it = openFiles.find(number);
  if (it == openFiles.end()) raiseError(kBadFileNumber);
  lastOpened = LastOpened{number, &it->second};
  return it->second;
}

// Up to `count` bytes of the file as this program sees it, from `offset`:
// what is on disk, then what is waiting to be written. Fewer at its end.
size_t readAt(OpenFile& file, int64_t offset, char* target, size_t count) {
  size_t done = 0;
  if (offset < file.onDisk) {
    // A binary file that this program created has no descriptor yet.
    if (!file.disk.valid()) file.disk = openRegular(file.name);
    if (!file.disk.valid()) raiseError(kFileNotFound);
    const auto onDisk = static_cast<size_t>(std::min<int64_t>(file.onDisk - offset, static_cast<int64_t>(count)));
    done = readFromDisk(file.disk, offset, target, onDisk);
    if (done < onDisk) return done;  // the file shrank under us
  }
  const int64_t fromWaiting = offset + static_cast<int64_t>(done) - file.onDisk;
  if (fromWaiting >= 0 && static_cast<size_t>(fromWaiting) < file.waiting.size()) {
    const size_t copied = std::min(count - done, file.waiting.size() - static_cast<size_t>(fromWaiting));
    std::memcpy(target + done, file.waiting.data() + fromWaiting, copied);
    done += copied;
  }
  return done;
}

}  // namespace internal

using namespace internal;

void openFile(std::string_view name, char mode, int16_t number) {
  if (number < kLowestFileNumber || number > kHighestFileNumber) raiseError(kBadFileNumber);
  mode = fileio::asciiUpper(mode);
  if (mode != 'I' && mode != 'O' && mode != 'B') raiseError(kBadFileMode);
  if (openFiles.count(number) != 0) raiseError(kFileAlreadyOpen);
  checkName(name);

  OpenFile file;
  file.mode = mode;
  if (mode == 'I') {
    ExistingFile existing = openExisting(name);
    file.name = std::move(existing.name);
    file.disk = std::move(existing.disk);
    file.onDisk = existing.size;
  } else if (mode == 'O') {
    file.name = pathForWriting(name);
    if (writeToDisk(file.name, "wb", {}) != DiskWrite::kDone) raiseError(kBadFileName);
  } else {
    auto found = findFile(name);
    file.name = found.value_or(std::string(name));
    if (found) {
      file.disk = openRegular(*found, file.onDisk);
      if (!file.disk.valid()) fileNotFound(name);
    }
  }
  forgetLastFile();
  openFiles.emplace(number, std::move(file));
  trace("open " + std::string(name) + " " + mode + " " + std::to_string(number));
}

void closeFile(int16_t number) {
  auto it = openFiles.find(number);
  if (it == openFiles.end()) return;
  const bool written = writeOut(it->second);
  forgetLastFile();
  forget(it);
  trace("close " + std::to_string(number));
  if (!written) raiseError(kDiskFull);
}

void closeAllFiles() {
  bool written = true;
  for (auto& [number, file] : openFiles) written = writeOut(file) && written;
  forgetLastFile();
  while (!openFiles.empty()) forget(openFiles.begin());
  if (!written) raiseError(kDiskFull);
}

// With all 255 numbers in use there is none to give: "Bad file number".
int16_t freeFileNumber() {
  for (int16_t number = kLowestFileNumber; number <= kHighestFileNumber; ++number) {
    if (openFiles.count(number) == 0) return number;
  }
  raiseError(kBadFileNumber);
}

bool fileExists(std::string_view name) { return findFile(name).has_value(); }

// A file longer than the largest 32-bit count reads as that long.
int32_t fileLength(int16_t number) {
  return static_cast<int32_t>(std::min<int64_t>(lengthOf(openedFile(number)), std::numeric_limits<int32_t>::max()));
}

void writeLine(int16_t number, std::string_view bytes) {
  OpenFile& file = fileForWriting(number);
  file.waiting.append(bytes);
  file.waiting.append("\r\n");
  if (file.waiting.size() >= kWriteBufferLimit && !writeOut(file)) raiseError(kDiskFull);
}

void flushFile(int16_t number) {
  if (!writeOut(openedFile(number))) raiseError(kDiskFull);
}

// A position before the first byte is "Illegal function call".
void readFileBlock(int16_t number, int32_t position, std::span<uint8_t> target) {
  OpenFile& file = fileForReading(number);
  if (position < 1) raiseError(kIllegalFunctionCall);
  const size_t copied = readAt(file, position - 1, reinterpret_cast<char*>(target.data()), target.size());
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(copied), target.end(), uint8_t{0});
}

}  // namespace platform
