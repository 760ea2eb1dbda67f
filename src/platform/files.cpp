// The numbered files 1..255 and the memory-image files.
//
// An input or binary file is read from the disk in pieces as the readers ask
// for them, never whole, so that memory stays small whatever a file's size:
// the text readers (readFileNumber, readField) go through a window of 128 KiB
// per file (a closed file's window is kept for the next file read, one at
// most), readFileBlock reads just the bytes asked for, a memory image just
// its header and its length. A file reads as it was when opened, plus what
// this program wrote to it. An output or binary file collects what is written
// and adds it to the disk file on flushFile, closeFile, closeAllFiles or once
// 32 KiB are waiting. Writes always go to the end of the file. The text
// readers share one read position per file and stop at the first byte 1Ah
// (Ctrl-Z), as DOS text readers did; a number item or field longer than 64
// KiB is cut there and the rest read as the next one. readFileBlock reads the
// file's bytes as they are and leaves that position alone.
//
// Only regular files are read: a FIFO, device or socket, or a symbolic link
// to one, is "File not found", found out without waiting on it (the file is
// opened without blocking, then checked). A file that cannot be opened or
// read is "File not found" too. Writing opens without blocking as well: a
// FIFO that nobody reads is a file that cannot be created.
//
// Names are looked up in the current directory ignoring ASCII case: an exact
// match wins, otherwise the first matching entry in byte order. A name that
// matches nothing is created as given. Directories never match. A file that
// cannot be created is "Bad file name"; a write the disk refuses, "Disk full".
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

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
// The text readers' window, and the longest item they take in one piece.
constexpr size_t kLongestItem = 64 * 1024;
constexpr size_t kWindowSize = 2 * kLongestItem;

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
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

struct OpenFile {
  char mode = 'I';
  std::filesystem::path path;
  Descriptor disk;       // for reading what is on disk ('I' and 'B')
  int64_t onDisk = 0;    // the file's bytes on disk as this program sees them
  std::string waiting;   // written, not yet on disk: the bytes after onDisk
  // The text readers' window: the bytes from file offset windowStart,
  // windowFilled of them; readPos is the read position inside it.
  std::unique_ptr<char[]> window;
  int64_t windowStart = 0;
  size_t windowFilled = 0;
  size_t readPos = 0;
};

std::map<int16_t, OpenFile> openFiles;

// The window of the text file closed last, kept for the next one that is
// read: a view closes and reopens 3D.DAT, and a fresh 128 KiB each time is
// an allocation and its pages again. One is kept, never more.
std::unique_ptr<char[]> spareWindow;

// Removes `file` from the open files, keeping its window for the next.
void forget(std::map<int16_t, OpenFile>::iterator it) {
  if (it->second.window && !spareWindow) spareWindow = std::move(it->second.window);
  openFiles.erase(it);
}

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

// The directory entry `name` stands for, if there is one. An exact match
// wins, so a name that is there as it is, and is no directory, needs no
// reading of the directory (every open of a bundled file, every view's
// 3D.DAT); any other case lists the directory.
std::optional<std::filesystem::path> findFile(std::string_view name) {
  if (validName(name)) {
    const std::string exact(name);
    struct stat status {};
    if (::stat(exact.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) return std::filesystem::path(exact);
  }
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

// `path` opened for reading when it is a regular file (through any symbolic
// links), else nothing. Opening does not block: a FIFO with no writer opens
// at once, and is then refused with every other kind of file.
// `size` is then its size as opened.
Descriptor openRegular(const std::filesystem::path& path, int64_t& size) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Checked again on what was opened: the entry may have changed in between.
  if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  size = static_cast<int64_t>(status.st_size);
  return file;
}

Descriptor openRegular(const std::filesystem::path& path) {
  int64_t size = 0;
  return openRegular(path, size);
}

// "File not found" says, for the user, which name was looked for and where.
[[noreturn]] void fileNotFound(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  raiseError(kFileNotFound, std::string(name) + " (in " + (ec ? std::string(".") : folder.string()) + ")");
}

// A regular file opened for reading, with its size when it was opened.
struct ExistingFile {
  std::filesystem::path path;
  Descriptor disk;
  int64_t size = 0;
};

// The regular file `name` stands for, opened for reading; "File not found"
// when there is none. A name on disk as given, as a regular file, is opened
// at once (every view reopens 3D.DAT, and must see it as it is now); any other
// (no such entry, another case, a directory, a FIFO or a device, which are
// never opened, a file that cannot be opened) takes the whole lookup.
ExistingFile openExisting(std::string_view name) {
  ExistingFile found;
  if (validName(name)) {
    found.path = std::filesystem::path(std::string(name));
    found.disk = openRegular(found.path, found.size);
    if (found.disk.valid()) return found;
  }
  auto path = findFile(name);
  if (!path) fileNotFound(name);
  found.path = *path;
  found.disk = openRegular(found.path, found.size);
  if (!found.disk.valid()) fileNotFound(name);
  return found;
}

// Up to `count` bytes of the disk file from `offset` into `target`; fewer at
// its end. A read the system refuses is "File not found".
size_t readFromDisk(const Descriptor& file, int64_t offset, char* target, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(file.get(), target + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raiseError(kFileNotFound);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

enum class DiskWrite { kDone, kCannotOpen, kFull };

// Writes `bytes` to `path` ("wb" replaces, "ab" appends).
// Opened without blocking: a FIFO that nobody reads cannot be opened (so
// it is a file that cannot be created) rather than a wait for a reader.
DiskWrite writeToDisk(const std::filesystem::path& path, const char* how, std::string_view bytes) {
  const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (how[0] == 'a' ? O_APPEND : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return DiskWrite::kCannotOpen;
  // Writes wait as usual once it is open.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, how);
  if (file == nullptr) {
    ::close(fd);
    return DiskWrite::kCannotOpen;
  }
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed ? DiskWrite::kDone : DiskWrite::kFull;
}

// ---- the numbered files --------------------------------------------------

// The file openedFile found last, for a run of reads of one file; forgotten
// at every open and close.
int16_t lastNumber = 0;
OpenFile* lastFile = nullptr;

void forgetLastFile() {
  lastNumber = 0;
  lastFile = nullptr;
}

OpenFile& openedFile(int16_t number) {
  if (number == lastNumber && lastFile != nullptr) return *lastFile;
  auto it = openFiles.find(number);
  if (it == openFiles.end()) raiseError(kBadFileNumber);
  lastNumber = number;
  lastFile = &it->second;
  return it->second;
}

inline OpenFile& fileForReading(int16_t number) {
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
  if (file.mode == 'I' || file.waiting.empty()) return true;
  if (writeToDisk(file.path, "ab", file.waiting) != DiskWrite::kDone) return false;
  file.onDisk += static_cast<int64_t>(file.waiting.size());
  file.waiting.clear();
  return true;
}

int64_t lengthOf(const OpenFile& file) { return file.onDisk + static_cast<int64_t>(file.waiting.size()); }

// Up to `count` bytes of the file as this program sees it, from `offset`:
// what is on disk, then what is waiting to be written. Fewer at its end.
size_t readAt(OpenFile& file, int64_t offset, char* target, size_t count) {
  size_t done = 0;
  if (offset < file.onDisk) {
    // A binary file that this program created has no descriptor yet.
    if (!file.disk.valid()) file.disk = openRegular(file.path);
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

// ---- the text window ------------------------------------------------------

// More of the file in its window: false at the end of the file or with the
// window full.
bool fillWindow(OpenFile& file) {
  if (!file.window) file.window = spareWindow ? std::move(spareWindow) : std::unique_ptr<char[]>(new char[kWindowSize]);
  if (file.windowFilled == kWindowSize) return false;
  const size_t got = readAt(file, file.windowStart + static_cast<int64_t>(file.windowFilled),
                            file.window.get() + file.windowFilled, kWindowSize - file.windowFilled);
  file.windowFilled += got;
  return got > 0;
}

// Drops the bytes before the read position from the window.
void dropReadBytes(OpenFile& file) {
  if (file.readPos == 0) return;
  std::memmove(file.window.get(), file.window.get() + file.readPos, file.windowFilled - file.readPos);
  file.windowStart += static_cast<int64_t>(file.readPos);
  file.windowFilled -= file.readPos;
  file.readPos = 0;
}

// Where a text reader's cursor gets more of a file: up to the item's limit,
// kLongestItem bytes from where the item starts.
struct TextFeed {
  OpenFile& file;
  size_t limit;

  // The window's text up to the limit.
  std::string_view text() const { return {file.window.get(), std::min(file.windowFilled, limit)}; }

  // Widens `text` over more of the file; false when nothing more can come.
  bool more(std::string_view& current) {
    if (current.size() >= limit || !fillWindow(file)) return false;
    current = text();
    return true;
  }
};

// ---- the text readers ----------------------------------------------------

// A read position over text that ends at its last byte or at the first 1Ah.
// Over a file, the text grows from its feed as the reader comes to its end.
struct TextCursor {
  std::string_view text;
  size_t& pos;
  TextFeed* feed = nullptr;

  bool atEnd() {
    if (pos >= text.size() && (feed == nullptr || !feed->more(text))) return true;
    return text[pos] == kEndOfText;
  }
  char peek() const { return text[pos]; }
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves the read position of a file's text past the bytes that `skipped`
// takes, reading on as far as it goes with no bound on their number, and
// makes room for the item that follows. The readers skip these bytes
// themselves as well; done here first, a long run of them never fills the
// window.
template <typename Skipped>
void skipBeforeItem(OpenFile& file, Skipped skipped) {
  if (!file.window) fillWindow(file);
  for (;;) {
    while (file.readPos < file.windowFilled && skipped(file.window[file.readPos])) ++file.readPos;
    if (file.readPos < file.windowFilled) break;
    dropReadBytes(file);
    if (!fillWindow(file)) break;
  }
  if (file.readPos > kWindowSize - kLongestItem) dropReadBytes(file);
}

// The feed of the item at the read position, after skipBeforeItem.
TextFeed feedFor(OpenFile& file) { return TextFeed{file, file.readPos + kLongestItem}; }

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
// The blanks after an item and its one comma or line end.
void skipSeparator(TextCursor& in) {
  while (!in.atEnd() && isBlank(in.peek())) ++in.pos;
  if (!in.atEnd()) {
    if (in.peek() == ',') {
      ++in.pos;
    } else if (isLineEnd(in.peek())) {
      skipLineEnd(in);
    }
  }
}

bool endsItem(std::string_view text, size_t k) {
  return k == text.size() || text[k] == ',' || isBlank(text[k]) || isLineEnd(text[k]) || text[k] == kEndOfText;
}

int16_t readNumberItem(TextCursor in) {
  while (!in.atEnd() && (isBlank(in.peek()) || isLineEnd(in.peek()))) ++in.pos;
  if (in.atEnd()) raiseError(kInputPastEnd);
  const size_t start = in.pos;
  {
    // An optional sign and up to nine digits, the common item, read at once.
    size_t k = start;
    const bool minus = in.text[k] == '-';
    if (minus || in.text[k] == '+') ++k;
    const size_t digits = k;
    int32_t value = 0;
    while (k < in.text.size() && k - digits < 9 && isDigit(in.text[k])) value = value * 10 + (in.text[k++] - '0');
    // At the end of a file's window the item may go on in the next piece:
    // only the long way reads on.
    const bool mayGoOn = k == in.text.size() && in.feed != nullptr;
    if (k > digits && !mayGoOn && endsItem(in.text, k)) {
      in.pos = k;
      skipSeparator(in);
      if (minus) value = -value;
      if (value < -32768 || value > 32767) raiseError(kOverflow);
      return static_cast<int16_t>(value);
    }
  }
  while (!in.atEnd() && in.peek() != ',' && !isBlank(in.peek()) && !isLineEnd(in.peek())) ++in.pos;
  const std::string_view item = in.text.substr(start, in.pos - start);
  skipSeparator(in);
  return toInt16(numericPrefix(item));
}

// The common number item of a file, read where it lies in its window (the
// window's `text`, `filled` bytes of it, from the read position `pos`):
// blanks and line ends, an optional sign and one to nine digits, then its
// separator, all before the end of what the window holds (and of the item's
// limit). kRead and kOverflow move `pos` as the long way would have moved it
// (kOverflow: the value is outside -32768..32767, and nothing is stored).
// Anything else, or an item that may go on past the window, is kLongWay and
// leaves `pos` and `value` as they were.
enum class CommonItem { kRead, kOverflow, kLongWay };

[[gnu::always_inline]] inline CommonItem readCommonItem(const char* text, size_t filled, size_t& pos, int16_t& value) {
  size_t end = filled;
  size_t k = pos;
  while (k < end && (isBlank(text[k]) || isLineEnd(text[k]))) ++k;
  // Past here the long way makes room first; and it reads on at the window's end.
  if (k >= end || k > kWindowSize - kLongestItem) return CommonItem::kLongWay;
  end = std::min(end, k + kLongestItem);
  const bool minus = text[k] == '-';
  if (minus || text[k] == '+') ++k;
  const size_t digits = k;
  const size_t digitsEnd = std::min(end, digits + 9);
  int32_t magnitude = 0;
  while (k < digitsEnd && isDigit(text[k])) magnitude = magnitude * 10 + (text[k++] - '0');
  if (k == digits || k >= end) return CommonItem::kLongWay;
  if (!(text[k] == ',' || isBlank(text[k]) || isLineEnd(text[k]) || text[k] == kEndOfText)) return CommonItem::kLongWay;
  // The separator: blanks, then one comma or line end (a CR takes the LF after it).
  while (k < end && isBlank(text[k])) ++k;
  if (k >= end) return CommonItem::kLongWay;
  if (text[k] == ',' || text[k] == '\n') {
    ++k;
  } else if (text[k] == '\r') {
    if (++k >= end) return CommonItem::kLongWay;
    if (text[k] == '\n') ++k;
  }
  pos = k;
  const int32_t signedValue = minus ? -magnitude : magnitude;
  if (signedValue < -32768 || signedValue > 32767) return CommonItem::kOverflow;
  value = static_cast<int16_t>(signedValue);
  return CommonItem::kRead;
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
    ExistingFile existing = openExisting(name);
    file.path = std::move(existing.path);
    file.disk = std::move(existing.disk);
    file.onDisk = existing.size;
  } else if (mode == 'O') {
    file.path = pathForWriting(name);
    if (writeToDisk(file.path, "wb", {}) != DiskWrite::kDone) raiseError(kBadFileName);
  } else {
    auto found = findFile(name);
    file.path = found ? *found : std::filesystem::path(std::string(name));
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

bool fileExists(std::string_view name) { return validName(name) && findFile(name).has_value(); }

// A file longer than the largest 32-bit count reads as that long.
int32_t fileLength(int16_t number) {
  return static_cast<int32_t>(std::min<int64_t>(lengthOf(openedFile(number)), std::numeric_limits<int32_t>::max()));
}

namespace {

// Any item, read through the file's feed (out of line: the common item's
// path stays short).
[[gnu::noinline]] int16_t readFileNumberItem(OpenFile& file) {
  skipBeforeItem(file, [](char c) { return isBlank(c) || isLineEnd(c); });
  TextFeed feed = feedFor(file);
  return readNumberItem(TextCursor{feed.text(), file.readPos, &feed});
}

}  // namespace

int16_t readFileNumber(int16_t number) {
  OpenFile& file = fileForReading(number);
  if (file.window) {
    int16_t value = 0;
    const CommonItem got = readCommonItem(file.window.get(), file.windowFilled, file.readPos, value);
    if (got == CommonItem::kRead) return value;
    if (got == CommonItem::kOverflow) raiseError(kOverflow);
  }
  return readFileNumberItem(file);
}

// The common items in a row are read with the window's place in locals; the
// read position is put back before anything else reads or raises.
void readFileNumbers(int16_t number, std::span<int16_t> target) {
  if (target.empty()) return;
  OpenFile& file = fileForReading(number);
  int16_t* next = target.data();
  int16_t* const last = next + target.size();
  while (next != last) {
    if (file.window) {
      const char* const text = file.window.get();
      const size_t filled = file.windowFilled;
      size_t pos = file.readPos;
      CommonItem got = CommonItem::kRead;
      while (next != last && (got = readCommonItem(text, filled, pos, *next)) == CommonItem::kRead) ++next;
      file.readPos = pos;
      if (got == CommonItem::kOverflow) raiseError(kOverflow);
      if (next == last) break;
    }
    *next++ = readFileNumberItem(file);
  }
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
  skipBeforeItem(file, isBlank);
  TextFeed feed = feedFor(file);
  return readFieldAt(TextCursor{feed.text(), file.readPos, &feed});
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

// The array is checked before a byte of it changes: a load that fails leaves
// it as it was.
// Only the header and the `length` bytes it announces are read.
void loadMemoryImage(std::string_view name, std::span<int16_t> array, size_t start) {
  checkName(name);
  const Descriptor file = openExisting(name).disk;
  std::string bytes(kMemoryImageHeaderSize, '\0');
  if (readFromDisk(file, 0, bytes.data(), bytes.size()) < kMemoryImageHeaderSize) raiseError(kBadFileMode);
  const size_t length = static_cast<uint8_t>(bytes[5]) | (static_cast<size_t>(static_cast<uint8_t>(bytes[6])) << 8);
  bytes.resize(kMemoryImageHeaderSize + length);
  if (readFromDisk(file, kMemoryImageHeaderSize, bytes.data() + kMemoryImageHeaderSize, length) < length) {
    raiseError(kBadFileMode);
  }
  if (start > array.size() || length > (array.size() - start) * 2) raiseError(kSubscriptOutOfRange);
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
  const std::filesystem::path path = pathForWriting(name);
  const DiskWrite result = writeToDisk(path, "wb", image);
  if (result == DiskWrite::kCannotOpen) raiseError(kBadFileName);
  if (result == DiskWrite::kFull) raiseError(kDiskFull);
}

}  // namespace platform
