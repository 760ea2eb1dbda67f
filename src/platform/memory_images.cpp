// Memory-image files (files.h: loadMemoryImage, saveMemoryImage).
//
// A memory image is the tag byte FDh, then three little-endian words:
// segment, offset and the length in bytes; then that many bytes. Loading
// reads only the header and the length it announces, straight from the disk
// (no numbered file is involved), and checks the array before a byte of it
// changes. Saving writes the whole image at once ("Bad file name" when it
// cannot be created, "Disk full" when the disk refuses it).
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/file_access.h"
#include "platform/files.h"

namespace platform {
namespace {

using internal::checkName;
using internal::DiskWrite;

constexpr uint8_t kMemoryImageTag = 0xFD;
constexpr size_t kMemoryImageHeaderSize = 7;

void storeWordLE(std::string& out, uint16_t word) {
  out += static_cast<char>(word & 0xFF);
  out += static_cast<char>(word >> 8);
}

uint8_t byteOf(std::span<const int16_t> array, size_t byteIndex) {
  const auto word = static_cast<uint16_t>(array[byteIndex / 2]);
  return static_cast<uint8_t>(byteIndex % 2 == 0 ? word & 0xFF : word >> 8);
}

}  // namespace

// The array is checked before a byte of it changes: a load that fails leaves
// it as it was.
// Only the header and the `length` bytes it announces are read.
void loadMemoryImage(std::string_view name, std::span<int16_t> array, size_t start) {
  checkName(name);
  const internal::ExistingFile existing = internal::openExisting(name);
  const internal::Source& file = existing.disk;
  // A damaged image says which file it is and what is wrong, for the user.
  auto damaged = [&existing](const char* message, const std::string& what) {
    raiseError(message, internal::placeInFile(existing.name, 0) + ": " + what);
  };
  std::string bytes(kMemoryImageHeaderSize, '\0');
  if (internal::readFromDisk(file, 0, bytes.data(), bytes.size()) < kMemoryImageHeaderSize) {
    damaged(kBadFileMode, "shorter than a memory image's 7-byte header");
  }
  const size_t length = static_cast<uint8_t>(bytes[5]) | (static_cast<size_t>(static_cast<uint8_t>(bytes[6])) << 8);
  bytes.resize(kMemoryImageHeaderSize + length);
  if (internal::readFromDisk(file, kMemoryImageHeaderSize, bytes.data() + kMemoryImageHeaderSize, length) < length) {
    damaged(kBadFileMode, "shorter than the " + std::to_string(length) + " bytes its header announces");
  }
  if (start > array.size() || length > (array.size() - start) * 2) {
    damaged(kSubscriptOutOfRange, "its " + std::to_string(length) + " bytes do not fit the array");
  }
  // Two bytes to an element, the first its low byte; an odd last byte leaves
  // its element's high byte as it was: on a little-endian machine, a copy of
  // the bytes as they are.
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(array.data() + start, bytes.data() + kMemoryImageHeaderSize, length);
}

// The header's address is segment 0 and, as offset, the byte offset of
// `start` in the array (2 * start, its low 16 bits): this machine has no
// segments, and no reader looks at either field.
void saveMemoryImage(std::string_view name, std::span<const int16_t> array, size_t start, uint16_t count) {
  checkName(name);
  if (start > array.size() || count > (array.size() - start) * 2) raiseError(kSubscriptOutOfRange);
  std::string image;
  image.reserve(kMemoryImageHeaderSize + count);
  image += static_cast<char>(kMemoryImageTag);
  storeWordLE(image, 0);
  storeWordLE(image, static_cast<uint16_t>(start * 2));
  storeWordLE(image, count);
  for (size_t i = 0; i < count; ++i) image += static_cast<char>(byteOf(array, start * 2 + i));
  const std::string path = internal::pathForWriting(name);
  const DiskWrite result = internal::writeToDisk(path, "wb", image);
  if (result == DiskWrite::kCannotOpen) raiseError(kBadFileName);
  if (result == DiskWrite::kFull) raiseError(kDiskFull);
}

}  // namespace platform
