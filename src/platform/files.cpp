// The numbered files 1..255 and the memory-image files.
//
// Each open file keeps its bytes in memory: an input file is read whole when
// it is opened, an output or binary file collects what is written and adds it
// to the disk file on flushFile, closeFile, closeAllFiles or once 32 KiB are
// waiting. Writes always go to the end of the file. The text readers
// (readFileNumber, readField) share one read position per file and stop at
// the first byte 1Ah (Ctrl-Z), as DOS text readers did; readFileBlock reads
// the file's bytes as they are and leaves that position alone.
//
// Names are looked up in the current directory ignoring ASCII case: an exact
// match wins, otherwise the first matching entry in byte order. A name that
// matches nothing is created as given. Directories never match. A file that
// cannot be created is "Bad file name"; a write the disk refuses, "Disk full".
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <system_error>

#include "platform/error.h"
#include "platform/host.h"
#include "platform/integer.h"

namespace platform {
namespace {

constexpr int16_t kLowestFileNumber = 1;
constexpr int16_t kHighestFileNumber = 255;
constexpr size_t kWriteBufferLimit = 32 * 1024;
constexpr char kEndOfText = '\x1A';
constexpr uint8_t kMemoryImageTag = 0xFD;
constexpr size_t kMemoryImageHeaderSize = 7;

struct OpenFile {
  char mode = 'I';
  std::filesystem::path path;
  std::string bytes;    // the whole file as this program sees it
  size_t onDisk = 0;    // bytes[0, onDisk) are on disk (output and binary files)
  size_t readPos = 0;   // the text readers' position
};

std::map<int16_t, OpenFile> openFiles;

// ---- names ---------------------------------------------------------------

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

bool validName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void checkName(std::string_view name) {
  if (!validName(name)) raiseError(kBadFileName);
}

// The directory entry `name` stands for, if there is one.
std::optional<std::filesystem::path> findFile(std::string_view name) {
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

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string loadExisting(std::string_view name) {
  auto path = findFile(name);
  if (!path) raiseError(kFileNotFound);
  auto bytes = readWholeFile(*path);
  if (!bytes) raiseError(kFileNotFound);
  return *bytes;
}

enum class DiskWrite { kDone, kCannotOpen, kFull };

// Writes `bytes` to `path` ("wb" replaces, "ab" appends).
DiskWrite writeToDisk(const std::filesystem::path& path, const char* how, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), how);
  if (file == nullptr) return DiskWrite::kCannotOpen;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed ? DiskWrite::kDone : DiskWrite::kFull;
}

// ---- the numbered files --------------------------------------------------

OpenFile& openedFile(int16_t number) {
  auto it = openFiles.find(number);
  if (it == openFiles.end()) raiseError(kBadFileNumber);
  return it->second;
}

OpenFile& fileForReading(int16_t number) {
  OpenFile& file = openedFile(number);
  if (file.mode == 'O') raiseError(kBadFileMode);
  return file;
}

OpenFile& fileForWriting(int16_t number) {
  OpenFile& file = openedFile(number);
  if (file.mode == 'I') raiseError(kBadFileMode);
  return file;
}

// Adds what is waiting to the disk file; false when the disk refuses it.
bool writeOut(OpenFile& file) {
  if (file.mode == 'I' || file.onDisk == file.bytes.size()) return true;
  const std::string_view waiting = std::string_view(file.bytes).substr(file.onDisk);
  if (writeToDisk(file.path, "ab", waiting) != DiskWrite::kDone) return false;
  file.onDisk = file.bytes.size();
  return true;
}

// ---- the text readers ----------------------------------------------------

// A read position over text that ends at its last byte or at the first 1Ah.
struct TextCursor {
  std::string_view text;
  size_t& pos;

  bool atEnd() const { return pos >= text.size() || text[pos] == kEndOfText; }
  char peek() const { return text[pos]; }
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Consumes one line end: CR, LF or CR LF.
void skipLineEnd(TextCursor& in) {
  const char c = in.peek();
  ++in.pos;
  if (c == '\r' && !in.atEnd() && in.peek() == '\n') ++in.pos;
}

// A plain decimal ("123.45", "1.5e-7") as a double, correctly rounded.
// result_out_of_range when it is too large or too small for one. The web
// build's C++ library has no floating-point from_chars; its strtod rounds
// the same way and reads the same plain decimals.
std::errc decimalToDouble(const std::string& number, double& value) {
#if defined(__EMSCRIPTEN__)
  errno = 0;
  value = std::strtod(number.c_str(), nullptr);
  const bool outOfRange = errno == ERANGE && (value == 0.0 || std::isinf(value));
  return outOfRange ? std::errc::result_out_of_range : std::errc();
#else
  return std::from_chars(number.data(), number.data() + number.size(), value).ec;
#endif
}

// The value of the longest number at the start of `item`: optional sign,
// digits with an optional fraction, an optional exponent after E or D.
// No digits at all: 0. A value too large for a double raises "Overflow".
double numericPrefix(std::string_view item) {
  {
    // A plain integer, the common case, without building a text.
    size_t j = 0;
    const bool minus = !item.empty() && item[0] == '-';
    if (!item.empty() && (item[0] == '+' || item[0] == '-')) ++j;
    if (j < item.size() && item.size() - j <= 9) {
      int64_t value = 0;
      size_t k = j;
      while (k < item.size() && isDigit(item[k])) value = value * 10 + (item[k++] - '0');
      if (k == item.size()) return static_cast<double>(minus ? -value : value);
    }
  }
  size_t i = 0;
  bool negative = false;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';
  std::string integerDigits, fractionDigits;
  while (i < item.size() && isDigit(item[i])) integerDigits += item[i++];
  if (i < item.size() && item[i] == '.') {
    ++i;
    while (i < item.size() && isDigit(item[i])) fractionDigits += item[i++];
  }
  if (integerDigits.empty() && fractionDigits.empty()) return 0.0;

  std::string exponentDigits;
  bool negativeExponent = false;
  if (i < item.size() && std::string_view("EeDd").find(item[i]) != std::string_view::npos) {
    size_t j = i + 1;
    bool minus = false;
    if (j < item.size() && (item[j] == '+' || item[j] == '-')) minus = item[j++] == '-';
    if (j < item.size() && isDigit(item[j])) {
      negativeExponent = minus;
      while (j < item.size() && isDigit(item[j])) exponentDigits += item[j++];
    }
  }

  std::string number = (integerDigits.empty() ? "0" : integerDigits) + "." + fractionDigits;
  if (!exponentDigits.empty()) number += std::string(negativeExponent ? "e-" : "e") + exponentDigits;
  double value = 0.0;
  if (decimalToDouble(number, value) == std::errc::result_out_of_range) {
    // Too large or too small for a double: which one the decimal order says.
    int64_t exponent = 0;
    for (char d : exponentDigits) exponent = std::min<int64_t>(exponent * 10 + (d - '0'), 1'000'000);
    if (negativeExponent) exponent = -exponent;
    const size_t firstInteger = integerDigits.find_first_not_of('0');
    int64_t order = exponent;
    if (firstInteger != std::string::npos) {
      order += static_cast<int64_t>(integerDigits.size() - firstInteger);
    } else {
      order -= static_cast<int64_t>(fractionDigits.find_first_not_of('0'));
    }
    if (order > 0) raiseError(kOverflow);
    value = 0.0;
  }
  return negative ? -value : value;
}

// One number item: blanks and line ends before it are skipped; it ends at a
// comma, a blank or a line end; the blanks after it and one comma or line
// end are its separator. An empty item (a comma at once) reads as 0.
int16_t readNumberItem(TextCursor in) {
  while (!in.atEnd() && (isBlank(in.peek()) || isLineEnd(in.peek()))) ++in.pos;
  if (in.atEnd()) raiseError(kInputPastEnd);
  const size_t start = in.pos;
  while (!in.atEnd() && in.peek() != ',' && !isBlank(in.peek()) && !isLineEnd(in.peek())) ++in.pos;
  const std::string_view item = in.text.substr(start, in.pos - start);
  while (!in.atEnd() && isBlank(in.peek())) ++in.pos;
  if (!in.atEnd()) {
    if (in.peek() == ',') {
      ++in.pos;
    } else if (isLineEnd(in.peek())) {
      skipLineEnd(in);
    }
  }
  return toInt16(numericPrefix(item));
}

// One text field by the rules in files.h.
std::string readFieldAt(TextCursor in) {
  while (!in.atEnd() && isBlank(in.peek())) ++in.pos;
  if (in.atEnd()) raiseError(kInputPastEnd);
  while (!in.atEnd() && in.peek() == '\0') ++in.pos;

  std::string field;
  if (!in.atEnd() && in.peek() == '"') {
    ++in.pos;
    while (!in.atEnd() && in.peek() != '"') {
      if (in.peek() != '\0') field += in.peek();
      ++in.pos;
    }
    if (!in.atEnd()) ++in.pos;
    // Whatever follows the closing quote up to the separator is dropped.
    while (!in.atEnd() && in.peek() != ',' && !isLineEnd(in.peek())) ++in.pos;
  } else {
    while (!in.atEnd() && in.peek() != ',' && !isLineEnd(in.peek())) {
      if (in.peek() != '\0') field += in.peek();
      ++in.pos;
    }
  }
  if (!in.atEnd()) {
    if (in.peek() == ',') {
      ++in.pos;
    } else {
      skipLineEnd(in);
    }
  }
  return field;
}

void storeWordLE(std::string& out, uint16_t word) {
  out += static_cast<char>(word & 0xFF);
  out += static_cast<char>(word >> 8);
}

uint8_t byteOf(std::span<const int16_t> array, size_t byteIndex) {
  const auto word = static_cast<uint16_t>(array[byteIndex / 2]);
  return static_cast<uint8_t>(byteIndex % 2 == 0 ? word & 0xFF : word >> 8);
}

void setByte(std::span<int16_t> array, size_t byteIndex, uint8_t value) {
  auto word = static_cast<uint16_t>(array[byteIndex / 2]);
  if (byteIndex % 2 == 0) {
    word = static_cast<uint16_t>((word & 0xFF00) | value);
  } else {
    word = static_cast<uint16_t>((word & 0x00FF) | (value << 8));
  }
  array[byteIndex / 2] = static_cast<int16_t>(word);
}

}  // namespace

void openFile(std::string_view name, char mode, int16_t number) {
  if (number < kLowestFileNumber || number > kHighestFileNumber) raiseError(kBadFileNumber);
  mode = asciiUpper(mode);
  if (mode != 'I' && mode != 'O' && mode != 'B') raiseError(kBadFileMode);
  if (openFiles.count(number) != 0) raiseError(kFileAlreadyOpen);
  checkName(name);

  OpenFile file;
  file.mode = mode;
  if (mode == 'I') {
    file.bytes = loadExisting(name);
  } else if (mode == 'O') {
    file.path = pathForWriting(name);
    if (writeToDisk(file.path, "wb", {}) != DiskWrite::kDone) raiseError(kBadFileName);
  } else {
    auto found = findFile(name);
    file.path = found ? *found : std::filesystem::path(std::string(name));
    if (found) {
      auto bytes = readWholeFile(*found);
      if (!bytes) raiseError(kFileNotFound);
      file.bytes = std::move(*bytes);
    }
    file.onDisk = file.bytes.size();
  }
  openFiles.emplace(number, std::move(file));
  trace("open " + std::string(name) + " " + mode + " " + std::to_string(number));
}

void closeFile(int16_t number) {
  auto it = openFiles.find(number);
  if (it == openFiles.end()) return;
  const bool written = writeOut(it->second);
  openFiles.erase(it);
  trace("close " + std::to_string(number));
  if (!written) raiseError(kDiskFull);
}

void closeAllFiles() {
  bool written = true;
  for (auto& [number, file] : openFiles) written = writeOut(file) && written;
  openFiles.clear();
  if (!written) raiseError(kDiskFull);
}

// With all 255 numbers in use there is none to give: "Bad file number".
int16_t freeFileNumber() {
  for (int16_t number = kLowestFileNumber; number <= kHighestFileNumber; ++number) {
    if (openFiles.count(number) == 0) return number;
  }
  raiseError(kBadFileNumber);
}

bool fileExists(std::string_view name) { return validName(name) && findFile(name).has_value(); }

int32_t fileLength(int16_t number) { return static_cast<int32_t>(openedFile(number).bytes.size()); }

int16_t readFileNumber(int16_t number) {
  OpenFile& file = fileForReading(number);
  return readNumberItem(TextCursor{file.bytes, file.readPos});
}

std::vector<int16_t> readNumbers(std::string_view text, size_t count) {
  std::vector<int16_t> numbers;
  numbers.reserve(count);
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) numbers.push_back(readNumberItem(TextCursor{text, pos}));
  return numbers;
}

std::string readField(int16_t number) {
  OpenFile& file = fileForReading(number);
  return readFieldAt(TextCursor{file.bytes, file.readPos});
}

void writeLine(int16_t number, std::string_view bytes) {
  OpenFile& file = fileForWriting(number);
  file.bytes.append(bytes);
  file.bytes.append("\r\n");
  if (file.bytes.size() - file.onDisk >= kWriteBufferLimit && !writeOut(file)) raiseError(kDiskFull);
}

void flushFile(int16_t number) {
  if (!writeOut(openedFile(number))) raiseError(kDiskFull);
}

// A position before the first byte is "Illegal function call".
void readFileBlock(int16_t number, int32_t position, std::span<uint8_t> target) {
  const OpenFile& file = fileForReading(number);
  if (position < 1) raiseError(kIllegalFunctionCall);
  const size_t from = static_cast<size_t>(position - 1);
  const size_t available = from < file.bytes.size() ? file.bytes.size() - from : 0;
  const size_t copied = std::min(available, target.size());
  std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, file.bytes.size())), copied,
              target.begin());
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(copied), target.end(), uint8_t{0});
}

// The array is checked before a byte of it changes: a load that fails leaves
// it as it was.
void loadMemoryImage(std::string_view name, std::span<int16_t> array, size_t start) {
  checkName(name);
  const std::string bytes = loadExisting(name);
  if (bytes.size() < kMemoryImageHeaderSize) raiseError(kBadFileMode);
  const size_t length = static_cast<uint8_t>(bytes[5]) | (static_cast<size_t>(static_cast<uint8_t>(bytes[6])) << 8);
  if (bytes.size() - kMemoryImageHeaderSize < length) raiseError(kBadFileMode);
  if (start > array.size() || length > (array.size() - start) * 2) raiseError(kSubscriptOutOfRange);
  for (size_t i = 0; i < length; ++i) {
    setByte(array, start * 2 + i, static_cast<uint8_t>(bytes[kMemoryImageHeaderSize + i]));
  }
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
  const std::filesystem::path path = pathForWriting(name);
  const DiskWrite result = writeToDisk(path, "wb", image);
  if (result == DiskWrite::kCannotOpen) raiseError(kBadFileName);
  if (result == DiskWrite::kFull) raiseError(kDiskFull);
}

}  // namespace platform
