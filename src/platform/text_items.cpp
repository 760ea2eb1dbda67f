// The text readers of the numbered files (files.h: readFileNumber,
// readFileNumbers, readField) and readNumbers over a text in memory.
//
// The readers never take a file whole: each file has a window of 128 KiB
// (kWindowSize) that holds the bytes from the read position on, refilled from
// the disk (readAt, files.cpp) as an item reaches its end; the bytes before
// the read position are dropped to make room. An item longer than 64 KiB
// (kLongestItem) is cut there and the rest read as the next one. A closed
// file's window is kept for the next file read (one at most).
//
// The readers share one read position per file and stop at the first byte
// 1Ah (Ctrl-Z), as DOS text readers did. A number item's value is the longest
// number at its start (numericPrefix, number_lexer.h); the common item, a
// sign and up to nine digits, is read where it lies in the window
// (readCommonItem) with the same results and errors as the long way.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/integer.h"
#include "platform/number_lexer.h"
#include "platform/open_files.h"

namespace platform {
namespace internal {
namespace {

constexpr char kEndOfText = '\x1A';
// The text readers' window, and the longest item they take in one piece.
constexpr size_t kLongestItem = 64 * 1024;
constexpr size_t kWindowSize = 2 * kLongestItem;

// The window of the text file closed last, kept for the next one that is
// read: a view closes and reopens 3D.DAT, and a fresh 128 KiB each time is
// an allocation and its pages again. One is kept, never more.
std::unique_ptr<char[]> spareWindow;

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

// One number item: blanks and line ends before it are skipped; it ends at a
// comma, a blank or a line end; the blanks after it and one comma or line
// end are its separator. An empty item (a comma at once) reads as 0.
int16_t readNumberItem(TextCursor in) {
  while (!in.atEnd() && (isBlank(in.peek()) || isLineEnd(in.peek()))) ++in.pos;
  if (in.atEnd()) raiseError(kInputPastEnd);
  const size_t start = in.pos;
  {
    // The common item, a sign and up to nine digits, read at once.
    const char* const text = in.text.data();
    const char* const textEnd = text + in.text.size();
    bool minus = false;
    int32_t value = 0;
    const char* const after = lexShortInteger(text + start, textEnd, minus, value);
    // At the end of a file's window the item may go on in the next piece:
    // only the long way reads on.
    const bool mayGoOn = after == textEnd && in.feed != nullptr;
    if (after != nullptr && !mayGoOn && endsItem(in.text, static_cast<size_t>(after - text))) {
      in.pos = static_cast<size_t>(after - text);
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
  bool minus = false;
  int32_t magnitude = 0;
  const char* const after = lexShortInteger(text + k, text + end, minus, magnitude);
  if (after == nullptr) return CommonItem::kLongWay;
  k = static_cast<size_t>(after - text);
  if (k >= end) return CommonItem::kLongWay;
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

// An error met reading `file`, said with the file and the place in it (the
// byte after the item read; none at the end of the file).
[[noreturn, gnu::noinline]] void raiseInFile(const OpenFile& file, const char* message) {
  const bool atEnd = std::string_view(message) == kInputPastEnd;
  raiseError(message, placeInFile(file.name, atEnd ? 0 : file.windowStart + static_cast<int64_t>(file.readPos) + 1));
}

// Runs `read` on `file`; an error it raises without a detail is raised again
// with the file and the place in it.
template <typename Read>
auto inFile(OpenFile& file, Read read) {
  try {
    return read();
  } catch (const RuntimeError& error) {
    if (!error.detail().empty()) throw;
    raiseInFile(file, error.what());
  }
}

// Any item, read through the file's feed (out of line: the common item's
// path stays short).
[[gnu::noinline]] int16_t readFileNumberItem(OpenFile& file) {
  return inFile(file, [&file] {
    skipBeforeItem(file, [](char c) { return isBlank(c) || isLineEnd(c); });
    TextFeed feed = feedFor(file);
    return readNumberItem(TextCursor{feed.text(), file.readPos, &feed});
  });
}

}  // namespace

void releaseWindow(OpenFile& file) {
  if (file.window && !spareWindow) spareWindow = std::move(file.window);
}

}  // namespace internal

using namespace internal;

int16_t readFileNumber(int16_t number) {
  OpenFile& file = fileForReading(number);
  if (file.window) {
    int16_t value = 0;
    const CommonItem got = readCommonItem(file.window.get(), file.windowFilled, file.readPos, value);
    if (got == CommonItem::kRead) return value;
    if (got == CommonItem::kOverflow) raiseInFile(file, kOverflow);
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
      if (got == CommonItem::kOverflow) raiseInFile(file, kOverflow);
      if (next == last) break;
    }
    *next++ = readFileNumberItem(file);
  }
}

// As in a file, an item is read within kLongestItem bytes of where it starts.
std::vector<int16_t> readNumbers(std::string_view text, size_t count) {
  std::vector<int16_t> numbers;
  numbers.reserve(count);
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    while (pos < text.size() && (isBlank(text[pos]) || isLineEnd(text[pos]))) ++pos;
    numbers.push_back(readNumberItem(TextCursor{text.substr(0, std::min(text.size(), pos + kLongestItem)), pos}));
  }
  return numbers;
}

std::string readField(int16_t number) {
  OpenFile& file = fileForReading(number);
  return inFile(file, [&file] {
    skipBeforeItem(file, isBlank);
    TextFeed feed = feedFor(file);
    return readFieldAt(TextCursor{feed.text(), file.readPos, &feed});
  });
}

}  // namespace platform
