// Video memory and drawing in the 640 x 480 sixteen-colour mode.
//
// The VGA keeps four bit planes of 64 KiB; a pixel's attribute is one bit
// from each. Here each pixel is one byte holding its attribute 0..15, which
// is the same memory seen the other way round: byte address a, bit 7 - k of
// the planes is pixel 8a + k. Rows are 80 bytes (640 pixels), so the display
// start address (crtc.cpp) can show rows 480 and up, wrapping at 64 KiB.
// Every drawing operation clips to the 640 x 480 screen.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "platform/display.h"
#include "platform/error.h"
#include "platform/host.h"
#include "platform/integer.h"
#include "platform/internal.h"
#include "platform/screen.h"

namespace platform {
namespace {

// Video memory from calloc: pages of zeros that the system maps only when
// they are first written, not all 512 KiB at start. The screen's own rows
// are written by every run, so where the system can, their pages are all
// mapped at once here: one call, in place of some 75 page faults (each of
// which costs microseconds in a virtual machine). The rows below them stay
// unmapped until written.
class ZeroedMemory {
 public:
  ZeroedMemory() : bytes_(static_cast<uint8_t*>(std::calloc(internal::kVideoPixels, 1))) {
    // Made before main, where nothing could catch a throw: a process that
    // cannot have it ends as every program does when memory runs out.
    if (bytes_ == nullptr) {
#ifdef __GLIBC__
      std::fprintf(stderr, "%s: out of memory\n", program_invocation_short_name);
#else
      std::fputs("out of memory\n", stderr);
#endif
      std::_Exit(1);
    }
#ifdef MADV_POPULATE_WRITE
    // calloc took this much from the system with mmap, page-aligned but for
    // its own header: the pages wholly inside the screen's rows. A failure
    // leaves the pages to be mapped on first write, as without it.
    constexpr uintptr_t kPage = 4096;
    const auto from = (reinterpret_cast<uintptr_t>(bytes_.get()) + kPage - 1) & ~(kPage - 1);
    const auto to = (reinterpret_cast<uintptr_t>(bytes_.get()) + uintptr_t{kScreenWidth} * kScreenHeight) & ~(kPage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
  }
  uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return internal::kVideoPixels; }
  uint8_t operator[](size_t index) const { return bytes_[index]; }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
};

ZeroedMemory memory;
int16_t currentMode = 0;

constexpr bool onScreen(int32_t x, int32_t y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// The attribute a colour number draws: above 15 draws 15, negative nothing.
constexpr int drawnAttribute(int32_t colour) { return colour < 0 ? -1 : std::min<int32_t>(colour, 15); }

uint8_t* rowAt(int32_t y) { return memory.data() + static_cast<size_t>(y) * kScreenWidth; }

constexpr uint64_t kOnes = 0x0101010101010101ull;

// Bytes 0..n-1 of a word set, the others clear, for n from -8 to 16 (none
// for n <= 0, all for n >= 8): a table, as the masked stores and compares
// of short runs take one for every run.
constexpr auto kFirstBytes = [] {
  std::array<uint64_t, 25> table{};
  for (int n = 1; n <= 16; ++n) table[static_cast<size_t>(n + 8)] = n >= 8 ? ~uint64_t{0} : ~uint64_t{0} >> (64 - 8 * n);
  return table;
}();
inline uint64_t firstBytes(int32_t n) { return kFirstBytes[static_cast<size_t>(n + 8)]; }

// Words of video memory. A screen row is followed by more video memory (the
// rows a display start can show), so a word from any pixel of the screen
// lies inside it.
uint64_t load8(const uint8_t* from) {
  uint64_t word;
  std::memcpy(&word, from, 8);
  return word;
}

// The screen last set to one attribute throughout, and the count of calls
// that may write video memory just after: every such call moves that count
// before it writes, so while the count has not moved since, the screen still
// holds that attribute alone. Video memory starts as zeros, at a count of 0.
// Text calls since then say which attributes their cells painted: while
// they are the only calls counted since, the screen holds no attribute
// outside `value` and `text`.
struct WholeScreen {
  uint64_t changes = 0;
  uint8_t value = 0;
  uint64_t textCalls = 0;
  uint16_t text = 0;  // bit a: attribute a painted by those text calls
};
WholeScreen wholeScreen;

// Whether the screen still holds wholeScreen.value alone, when `calls` calls
// (the caller's own among them) have moved the count since it was set.
bool heldWhole(uint64_t calls) { return internal::videoMemoryChanges() == wholeScreen.changes + calls; }

// Whether the screen surely holds no pixel of `attribute`, when `calls`
// calls that are not text calls (the caller's own among them) have moved the
// count since the screen was set whole.
bool surelyHoldsNo(uint8_t attribute, uint64_t calls) {
  const uint16_t held = static_cast<uint16_t>((1u << wholeScreen.value) | wholeScreen.text);
  return internal::videoMemoryChanges() == wholeScreen.changes + wholeScreen.textCalls + calls &&
         ((held >> attribute) & 1) == 0;
}

}  // namespace

const uint8_t* drawnPixels() { return memory.data(); }

namespace internal {

uint8_t* videoMemory() { return memory.data(); }
// Every write is clipped to the screen, so the memory below its 480 rows
// (which a display start can show) is never written and stays as calloc gave
// it: a clear writes the screen's rows only, and the pages below are never
// touched. A screen still all zeros since it was last set so is left as it
// is: the reset before a run and the first mode set find it clear. memset,
// not a byte loop: instrumented builds (the fuzz targets) would keep the loop.
void clearVideoMemory() {
  if (wholeScreen.value == 0 && heldWhole(0)) {
    displayChangedElsewhere();
    return;
  }
  displayChanged();
  std::memset(memory.data(), 0, static_cast<size_t>(kScreenWidth) * kScreenHeight);
  screenSetWhole(0);
}

void screenSetWhole(uint8_t value) { wholeScreen = {videoMemoryChanges(), value, 0, 0}; }

void textCellsPainted(uint16_t attributes) {
  wholeScreen.text |= attributes;
  ++wholeScreen.textCalls;
}

void resetVideo() {
  clearVideoMemory();
  currentMode = 0;
  textModeEntered(0);
}

}  // namespace internal

void setScreenMode(int16_t mode) {
  if (mode != 0 && mode != 12) raiseError(kIllegalFunctionCall);
  trace("mode " + std::to_string(mode));
  if (mode == currentMode) return;
  currentMode = mode;
  internal::clearVideoMemory();
  internal::resetCrtc();
  internal::loadStandardColours();
  internal::textModeEntered(mode);
  host().modeChanged();
}

int16_t screenMode() { return currentMode; }

void setPixel(int16_t x, int16_t y, int16_t colour) {
  internal::displayChanged();
  const int a = drawnAttribute(colour);
  if (a < 0 || !onScreen(x, y)) return;
  rowAt(y)[x] = static_cast<uint8_t>(a);
}

int16_t getPixel(int16_t x, int16_t y) {
  if (!onScreen(x, y)) return -1;
  return rowAt(y)[x];
}

uint8_t videoPixel(int32_t x, int32_t y) {
  const int64_t index = int64_t{y} * kScreenWidth + x;
  if (x < 0 || x >= kScreenWidth || index < 0 || index >= internal::kVideoPixels) return 0;
  return memory[static_cast<size_t>(index)];
}

namespace {

// Where a line's pixels go: Store writes each one; Record writes it and
// keeps its place in video memory, so the same line can be drawn again
// without being walked.
struct Store {
  uint8_t value;
  void operator()(uint8_t* pixel) const { *pixel = value; }
};

struct Record {
  uint8_t value;
  const uint8_t* base;  // video memory
  uint32_t* place;      // where the next pixel's place goes
  void operator()(uint8_t* pixel) {
    *pixel = value;
    *place++ = static_cast<uint32_t>(pixel - base);
  }
};

// A solid line wholly on the screen from `pixel`, dx columns to the right and
// dy rows up or down (rowStep apart), dx and dy not negative: no mask bits
// and no clipping to test. The minor coordinate's offset at pixel i,
// floor((2 i minor + major) / (2 major)), is kept as a remainder that steps
// with i: no division, and no branch a pixel, as the steps follow no pattern
// a predictor could learn. The outlines of a view are some 11,500 lines of a
// few pixels each: the straight ones, which need no remainder, go first.
template <class Plot>
void solidLine(uint8_t* pixel, int32_t dx, int32_t dy, ptrdiff_t rowStep, Plot& plot) {
  if (dy == 0) {
    for (int32_t i = 0; i <= dx; ++i) plot(pixel + i);
    return;
  }
  if (dx == 0 || dx == dy) {
    const ptrdiff_t step = rowStep + (dx == 0 ? 0 : 1);
    for (int32_t i = 0; i <= dy; ++i, pixel += step) plot(pixel);
    return;
  }
  const int32_t major = std::max(dx, dy);
  const int32_t twiceMinor = 2 * std::min(dx, dy);
  const int32_t twiceMajor = 2 * major;
  const ptrdiff_t majorStep = dx > dy ? 1 : rowStep;
  const ptrdiff_t minorStep = dx > dy ? rowStep : 1;
  // The remainder less 2 major: the minor coordinate steps when it is not
  // negative. The step is a mask (all ones or 0) taken from its sign, as the
  // compiler would otherwise branch on it.
  int32_t remainder = major - twiceMajor;
  for (int32_t i = 0; i <= major; ++i) {
    plot(pixel);
    remainder += twiceMinor;
    const int32_t stepped = ~(remainder >> 31);
    remainder -= twiceMajor & stepped;
    pixel += majorStep + (minorStep & stepped);
  }
}

// The pixels of a line (mask not 0), each passed to `plot`.
template <class Plot>
void walkLine(int32_t ax, int32_t ay, int32_t bx, int32_t by, uint16_t mask, Plot& plot) {
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int32_t sy = by >= ay ? 1 : -1;
  if (mask == 0xFFFF && ax >= 0 && bx < kScreenWidth && std::min(ay, by) >= 0 && std::max(ay, by) < kScreenHeight) {
    solidLine(rowAt(ay) + ax, bx - ax, sy * (by - ay), sy * kScreenWidth, plot);
    return;
  }
  const int64_t dx = bx - ax;
  const int64_t ady = by >= ay ? by - ay : ay - by;
  const int64_t n = std::max(dx, ady);
  // The minor coordinate's offset floor((2 i minor + major) / (2 major)) is
  // kept as a remainder that steps with i: no division and no branch a pixel.
  const bool xMajor = dx >= ady;
  const int64_t twiceMinor = 2 * (xMajor ? ady : dx);
  const int64_t twiceMajor = 2 * (xMajor ? dx : ady);
  const int64_t majorX = xMajor ? 1 : 0, majorY = xMajor ? 0 : sy;
  const int64_t minorX = xMajor ? 0 : 1, minorY = xMajor ? sy : 0;
  int64_t remainder = xMajor ? dx : ady;
  // Only the pixels whose major coordinate is on the screen are visited: a
  // line reaching far off the screen costs no more than one across it. The
  // mask keeps its phase, and the first pixel visited is where the whole walk
  // would have put it.
  int64_t first = 0, last = n;
  if (xMajor) {
    first = std::max<int64_t>(first, -ax);
    last = std::min<int64_t>(last, kScreenWidth - 1 - ax);
  } else if (sy > 0) {
    first = std::max<int64_t>(first, -ay);
    last = std::min<int64_t>(last, kScreenHeight - 1 - ay);
  } else {
    first = std::max<int64_t>(first, ay - (kScreenHeight - 1));
    last = std::min<int64_t>(last, ay);
  }
  if (first > last) return;
  int64_t x = ax, y = ay;
  if (first > 0) {
    const int64_t walked = remainder + first * twiceMinor;
    const int64_t steps = walked / twiceMajor;
    remainder = walked % twiceMajor;
    x += first * majorX + steps * minorX;
    y += first * majorY + steps * minorY;
  }
  for (int64_t i = first; i <= last; ++i) {
    if ((mask & (1u << (15 - (i & 15)))) != 0 && x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      plot(rowAt(static_cast<int32_t>(y)) + x);
    }
    remainder += twiceMinor;
    const int64_t step = remainder >= twiceMajor;  // 2 minor <= 2 major: one step at most
    remainder -= step * twiceMajor;
    x += majorX + step * minorX;
    y += majorY + step * minorY;
  }
}

// The last outline drawn: its corners and, when its colour drew, the place
// of every pixel it set (a line visits at most 640 on the screen; a row run
// may leave up to 7 places more after its own, written over by the next, and
// the last place is followed by three copies of it).
constexpr size_t kOutlineCorners = 4;
constexpr size_t kRunChunk = 8;
std::array<ScreenPoint, kOutlineCorners> outlineCorners{};
size_t outlineCornerCount = 0;
bool outlineRecorded = false;
std::array<uint32_t, kOutlineCorners * kScreenWidth + kRunChunk> outlinePlaces{};
size_t outlinePlaceCount = 0;

// floor(n / (2 major)) is (n * kReciprocals[major]) >> kReciprocalShift
// exactly for every major of a line on the screen (1..640) and every n below
// 2^20 (2 k minor + major is at most 2 * 640 * 640 + 640): the reciprocal is
// 2^40 / (2 major) rounded up, whose error times n stays below 2^40.
constexpr int kReciprocalShift = 40;
constexpr auto kReciprocals = [] {
  std::array<uint64_t, kScreenWidth + 1> table{};
  for (uint64_t major = 1; major <= kScreenWidth; ++major) {
    table[major] = ((uint64_t{1} << kReciprocalShift) + 2 * major - 1) / (2 * major);
  }
  return table;
}();

// Four places at once, as one store (a vector type of GCC and Clang).
using Places = uint32_t __attribute__((vector_size(16)));

// `count` pixels of a row from `offset` (count 1..640), each set to `value`
// and its place recorded, eight at a time: the last eight take the pixels
// beyond the run as they are, and their places are written over later.
inline uint32_t* rowRun(uint8_t* base, uint32_t offset, int32_t count, uint64_t repeated, uint32_t* place) {
  const Places step{0, 1, 2, 3};
  for (;; offset += kRunChunk, count -= kRunChunk) {
    const uint64_t set = firstBytes(std::min(count, static_cast<int32_t>(kRunChunk)));
    const uint64_t now = (load8(base + offset) & ~set) | (repeated & set);
    std::memcpy(base + offset, &now, 8);
    const Places low = offset + step, high = low + 4;
    std::memcpy(place, &low, sizeof low);
    std::memcpy(place + 4, &high, sizeof high);
    if (count <= static_cast<int32_t>(kRunChunk)) return place + count;
    place += kRunChunk;
  }
}

// The outline through `count` corners that all lie on the screen: each line
// from its left end (or its first end, when upright), as walkLine walks it,
// with no clipping to test. A row run is set eight pixels at a time; every
// other line pixel by pixel, each pixel's place worked out on its own. The
// ends are ordered by masks, not branches: which way a line runs follows no
// pattern.
uint32_t* solidOutline(const ScreenPoint* corners, size_t count, uint8_t value, uint8_t* base, uint32_t* place) {
  const uint64_t repeated = kOnes * value;
  for (size_t i = 0; i < count; ++i) {
    const ScreenPoint from = corners[i], to = corners[i + 1 == count ? 0 : i + 1];
    const int32_t backwards = -static_cast<int32_t>(from.x > to.x);  // all ones or 0
    const int32_t swapX = (from.x ^ to.x) & backwards, swapY = (from.y ^ to.y) & backwards;
    const int32_t ax = from.x ^ swapX, ay = from.y ^ swapY;
    const int32_t dx = (to.x ^ swapX) - ax, dySigned = (to.y ^ swapY) - ay;
    const int32_t dy = std::abs(dySigned);
    auto offset = static_cast<uint32_t>(ay * kScreenWidth + ax);
    if (dy == 0) {
      place = rowRun(base, offset, dx + 1, repeated, place);
      continue;
    }
    const int32_t rowStep = ((dySigned >> 31) | 1) * kScreenWidth;
    const int32_t major = std::max(dx, dy);
    const auto twiceMinor = static_cast<uint64_t>(2 * std::min(dx, dy));
    // The minor offset at pixel k, floor((2 k minor + major) / (2 major)),
    // by a multiply with the divisor's reciprocal: each pixel's offset is
    // worked out on its own, not from the one before.
    const uint64_t reciprocal = kReciprocals[major];
    uint64_t numerator = static_cast<uint64_t>(major);
    if (dx > dy) {
      for (int32_t k = 0; k <= major; ++k, numerator += twiceMinor) {
        const auto minor = static_cast<int32_t>((numerator * reciprocal) >> kReciprocalShift);
        const uint32_t at = offset + static_cast<uint32_t>(k + minor * rowStep);
        base[at] = value;
        place[k] = at;
      }
    } else {
      for (int32_t k = 0; k <= major; ++k, numerator += twiceMinor, offset += static_cast<uint32_t>(rowStep)) {
        const uint32_t at = offset + static_cast<uint32_t>((numerator * reciprocal) >> kReciprocalShift);
        base[at] = value;
        place[k] = at;
      }
    }
    place += major + 1;
  }
  return place;
}

}  // namespace

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, uint16_t mask) {
  internal::displayChanged();
  const int a = drawnAttribute(colour);
  if (a < 0 || mask == 0) return;
  Store plot{static_cast<uint8_t>(a)};
  walkLine(x1, y1, x2, y2, mask, plot);
}

namespace {

// Ends the places recorded for the last outline at `end`. Three copies of
// the last place follow it, so the redraw can go four places at a time to
// the end and beyond: the copies set a pixel it sets anyway.
void endOutlinePlaces(uint32_t* end) {
  outlinePlaceCount = static_cast<size_t>(end - outlinePlaces.data());
  outlineRecorded = true;
  if (outlinePlaceCount == 0) return;
  end[0] = end[1] = end[2] = end[-1];
}

}  // namespace

void drawOutline(std::span<const ScreenPoint> corners, int16_t colour) {
  internal::displayChanged();
  const size_t count = corners.size();
  if (count > kOutlineCorners) raiseError(kIllegalFunctionCall);
  bool onTheScreen = true;
  for (size_t i = 0; i < count; ++i) {
    outlineCorners[i] = corners[i];
    onTheScreen &= onScreen(corners[i].x, corners[i].y);
  }
  outlineCornerCount = count;
  outlineRecorded = false;
  const int a = drawnAttribute(colour);
  if (a < 0 || count == 0) return;
  if (onTheScreen) {
    endOutlinePlaces(solidOutline(corners.data(), count, static_cast<uint8_t>(a), memory.data(), outlinePlaces.data()));
    return;
  }
  Record plot{static_cast<uint8_t>(a), memory.data(), outlinePlaces.data()};
  for (size_t i = 0; i < count; ++i) {
    const ScreenPoint from = corners[i], to = corners[i + 1 == count ? 0 : i + 1];
    walkLine(from.x, from.y, to.x, to.y, 0xFFFF, plot);
  }
  endOutlinePlaces(plot.place);
}

void redrawOutline(int16_t colour) {
  if (!outlineRecorded) {
    const std::array<ScreenPoint, kOutlineCorners> corners = outlineCorners;
    drawOutline(std::span(corners.data(), outlineCornerCount), colour);
    return;
  }
  internal::displayChanged();
  const int a = drawnAttribute(colour);
  if (a < 0) return;
  // Locals: a byte store may alias any global, which would then be read again.
  uint8_t* const pixels = memory.data();
  const uint32_t* place = outlinePlaces.data();
  const uint32_t* const end = place + outlinePlaceCount;
  const auto value = static_cast<uint8_t>(a);
  for (; place < end; place += 4) {
    pixels[place[0]] = value;
    pixels[place[1]] = value;
    pixels[place[2]] = value;
    pixels[place[3]] = value;
  }
}

void fillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  internal::displayChanged();
  const int a = drawnAttribute(colour);
  if (a < 0) return;
  const int32_t left = std::max<int32_t>(std::min(x1, x2), 0);
  const int32_t right = std::min<int32_t>(std::max(x1, x2), kScreenWidth - 1);
  const int32_t top = std::max<int32_t>(std::min(y1, y2), 0);
  const int32_t bottom = std::min<int32_t>(std::max(y1, y2), kScreenHeight - 1);
  if (left > right || top > bottom) return;
  for (int32_t y = top; y <= bottom; ++y) std::memset(rowAt(y) + left, a, static_cast<size_t>(right - left + 1));
}

namespace {

// 0x80 in each byte of `word` that is zero, 0 in the others: exact for every
// byte (no borrow runs from one byte into the next).
constexpr uint64_t zeroBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// Whether every byte in [from, to) is `value` (a span of the screen). The
// runs of a face are a few pixels: the last sixteen are looked at as two
// words under masks, so a short span's length costs no branch.
bool allAre(const uint8_t* from, const uint8_t* to, uint8_t value) {
  const uint64_t repeated = kOnes * value;
  auto n = static_cast<int32_t>(to - from);
  for (; n > 16; from += 8, n -= 8) {
    if (load8(from) != repeated) return false;
  }
  const uint64_t differs = ((load8(from) ^ repeated) & firstBytes(n)) | ((load8(from + 8) ^ repeated) & firstBytes(n - 8));
  return differs == 0;
}

// A fill's border attribute, or none at all (a negative border colour, which
// no pixel holds).
struct Border {
  int value;  // 0..15, or -1
  bool at(const uint8_t* row, int32_t x) const { return row[x] == value; }
};

// The first column from `x` on (x itself included) that holds the border, or
// the screen width. Runs of a face are a few pixels: they are looked at eight
// pixels at a time (a screen row is followed by more video memory, so a word
// may reach past its end) before memchr is worth its call.
inline int32_t nextBorder(const uint8_t* row, int32_t x, Border border) {
  if (border.value < 0) return kScreenWidth;
  const uint64_t repeated = kOnes * static_cast<uint8_t>(border.value);
  for (const int32_t near = std::min(x + 32, kScreenWidth); x < near; x += 8) {
    uint64_t word;
    std::memcpy(&word, row + x, 8);
    const uint64_t hits = zeroBytes(word ^ repeated);
    if (hits != 0) return std::min(x + std::countr_zero(hits) / 8, kScreenWidth);
  }
  if (x >= kScreenWidth) return kScreenWidth;
  const void* hit = std::memchr(row + x, border.value, static_cast<size_t>(kScreenWidth - x));
  return hit == nullptr ? kScreenWidth : static_cast<int32_t>(static_cast<const uint8_t*>(hit) - row);
}

// The first column from `x` to `to` that does not hold the border, or to + 1:
// eight pixels at a time, the last of them under a mask, so that a span of up
// to eight (most neighbours of a face's runs) is one word and no branch on
// its length.
inline int32_t nextOpen(const uint8_t* row, int32_t x, int32_t to, Border border) {
  if (border.value < 0) return x;
  const uint64_t repeated = kOnes * static_cast<uint8_t>(border.value);
  for (; x <= to; x += 8) {
    const uint64_t inSpan = firstBytes(std::min(to - x + 1, 8));
    const uint64_t open = ~zeroBytes(load8(row + x) ^ repeated) & inSpan & (kOnes << 7);
    if (open != 0) return x + std::countr_zero(open) / 8;
  }
  return to + 1;
}

// The first column of the run that holds column x: x, or further left up to
// the pixel after the nearest border pixel (column 0 when there is none).
inline int32_t runStart(const uint8_t* row, int32_t x, Border border) {
  if (border.value < 0) return 0;
  const uint64_t repeated = kOnes * static_cast<uint8_t>(border.value);
  for (; x >= 8; x -= 8) {
    uint64_t word;
    std::memcpy(&word, row + x - 8, 8);
    const uint64_t hits = zeroBytes(word ^ repeated);
    if (hits != 0) return x - 8 + (63 - std::countl_zero(hits)) / 8 + 1;
  }
  while (x > 0 && !border.at(row, x - 1)) --x;
  return x;
}

// One row run of a fill: columns left..right of row y, found from the run
// parentLeft..parentRight of row y - dy (dy 0 for none).
struct FillRun {
  int32_t y, left, right;
  int32_t dy, parentLeft, parentRight;
};

// The work list keeps its memory from fill to fill: a view makes 1,441 fills.
std::vector<FillRun> pendingRuns(64);

// One fill's state, held in locals while it runs: a byte store into video
// memory may alias any global, which would then be read again after each.
struct FillWork {
  uint8_t* base;  // video memory
  uint8_t paint;
  Border border;
  FillRun* runs;  // pendingRuns' storage
  size_t count = 0;

  uint8_t* row(int32_t y) const { return base + static_cast<size_t>(y) * kScreenWidth; }
  void push(const FillRun& run) {
    if (count == pendingRuns.size()) grow();
    runs[count++] = run;
  }
  [[gnu::noinline]] void grow() {
    pendingRuns.resize(2 * pendingRuns.size());
    runs = pendingRuns.data();
  }
};

// Puts on the work list every run of row ny (on the screen) that meets
// columns from..to and would change if painted, column i (from <= i <= to)
// being the first of them that is not the border; `run` is the painted run of
// the next row towards it, from which these runs are found.
void addNeighbourRuns(FillWork& work, int32_t ny, int32_t from, int32_t i, int32_t to, const FillRun& run) {
  const Border border = work.border;
  const uint8_t* next = work.row(ny);
  for (;;) {
    // Past `from` the pixel before i is a border pixel: i starts its run.
    const int32_t start = i == from ? runStart(next, i, border) : i;
    const int32_t end = nextBorder(next, i, border);  // one past the run
    if (work.paint == border.value || !allAre(next + start, next + end, work.paint)) {
      work.push({ny, start, end - 1, ny - run.y, run.left, run.right});
    }
    if (end + 1 > to) return;
    i = nextOpen(next, end + 1, to, border);
    if (i > to) return;
  }
}

// addNeighbourRuns for the columns from..to, when any of them may start a
// run: most spans of a face's neighbour rows are border throughout, and are
// settled by one look.
[[gnu::always_inline]] inline void addNeighbours(FillWork& work, int32_t ny, int32_t from, int32_t to, const FillRun& run) {
  if (from > to) return;
  const int32_t open = nextOpen(work.row(ny), from, to, work.border);
  if (open <= to) addNeighbourRuns(work, ny, from, open, to, run);
}

// The runs that a painted run spreads to. Back towards the run it was found
// from, the columns of that run are left out: the only run there is that one,
// painted already.
[[gnu::always_inline]] inline void spreadTo(FillWork& work, int32_t dy, const FillRun& run) {
  const int32_t ny = run.y + dy;
  if (ny < 0 || ny >= kScreenHeight) return;
  if (dy == -run.dy) {
    addNeighbours(work, ny, run.left, std::min(run.right, run.parentLeft - 1), run);
    addNeighbours(work, ny, std::max(run.left, run.parentRight + 1), run.right, run);
  } else {
    addNeighbours(work, ny, run.left, run.right, run);
  }
}

inline void spread(FillWork& work, const FillRun& run) {
  spreadTo(work, -1, run);
  spreadTo(work, 1, run);
}

// Runs of a face are a few pixels, too few for a call to memset: a run of up
// to sixteen is two words written under masks, the pixels past it as they
// were.
void paintRun(uint8_t* from, size_t length, uint8_t paint) {
  if (length > 16) {
    std::memset(from, paint, length);
    return;
  }
  const uint64_t repeated = kOnes * paint;
  const auto n = static_cast<int32_t>(length);
  const uint64_t low = firstBytes(n), high = firstBytes(n - 8);
  const uint64_t word0 = (load8(from) & ~low) | (repeated & low);
  const uint64_t word1 = (load8(from + 8) & ~high) | (repeated & high);
  std::memcpy(from, &word0, 8);
  std::memcpy(from + 8, &word1, 8);
}

}  // namespace

// The fill works run by run: a run is the longest stretch of a row around a
// pixel that holds no border pixel. The seed's run is painted and spreads;
// every run of the rows above and below a spreading run that shares a column
// with it is painted in turn and spreads, unless nothing in it changes (it
// holds the paint throughout). Border pixels never change while a fill runs,
// except that with paint and border the same a painted run turns to border
// as a whole; so the runs are fixed, and the region does not depend on the
// order of the work. A run that would change nothing is never put on the work
// list, and one painted since it was put there is passed over.
void floodFill(double x, double y, int16_t paint, int16_t border) {
  internal::displayChanged();
  const int64_t sx = roundHalfEven(x);
  const int64_t sy = roundHalfEven(y);
  const int pa = drawnAttribute(paint);
  if (pa < 0 || sx < 0 || sx >= kScreenWidth || sy < 0 || sy >= kScreenHeight) return;
  const auto p = static_cast<uint8_t>(pa);
  const Border b{drawnAttribute(border)};
  uint8_t* seedRow = rowAt(static_cast<int32_t>(sy));
  if (b.at(seedRow, static_cast<int32_t>(sx))) return;

  // Painting in the border attribute where the screen holds none of it: the
  // region is the whole screen. A screen just set to one other attribute (the
  // view's clear before its background), with at most text in other
  // attributes since, needs no look for it.
  const size_t screenBytes = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  if (p == b.value) {
    if (surelyHoldsNo(p, 1) || std::memchr(memory.data(), p, screenBytes) == nullptr) {
      std::memset(memory.data(), p, screenBytes);
      internal::screenSetWhole(p);
      return;
    }
  }

  // The seed's run spreads whether or not anything in it changes.
  FillWork work{memory.data(), p, b, pendingRuns.data()};
  const int32_t seedLeft = runStart(seedRow, static_cast<int32_t>(sx), b);
  const int32_t seedEnd = nextBorder(seedRow, static_cast<int32_t>(sx), b);
  paintRun(seedRow + seedLeft, static_cast<size_t>(seedEnd - seedLeft), p);
  FillRun run{static_cast<int32_t>(sy), seedLeft, seedEnd - 1, 0, 0, 0};

  for (;;) {
    const size_t earlier = work.count;
    spread(work, run);
    if (work.count > earlier) {
      // Found just now, and nothing painted since: it would still change.
      run = work.runs[--work.count];
    } else {
      // Found earlier: it may have been painted since.
      bool painted = true;
      while (painted && work.count > 0) {
        run = work.runs[--work.count];
        const uint8_t* row = work.row(run.y);
        painted = p == b.value ? b.at(row, run.left) : allAre(row + run.left, row + run.right + 1, p);
      }
      if (painted) return;
    }
    paintRun(work.row(run.y) + run.left, static_cast<size_t>(run.right - run.left + 1), p);
  }
}

size_t blockBytes(int32_t width, int32_t height) {
  return 4 + static_cast<size_t>(height) * 4 * static_cast<size_t>((width + 7) / 8);
}

namespace {

void setBlockByte(std::span<int16_t> array, size_t start, size_t k, uint8_t value) {
  auto word = static_cast<uint16_t>(array[start + k / 2]);
  word = k % 2 == 0 ? static_cast<uint16_t>((word & 0xFF00) | value)
                    : static_cast<uint16_t>((word & 0x00FF) | (value << 8));
  array[start + k / 2] = static_cast<int16_t>(word);
}

// Eight pixels are handled as one 64-bit word, its first byte leftmost.
static_assert(std::endian::native == std::endian::little);

// Byte i of kSpreadBits[b] is bit 7 - i of b: a plane byte spread to one bit
// of each of its eight pixels (most significant bit leftmost).
constexpr std::array<uint64_t, 256> kSpreadBits = [] {
  std::array<uint64_t, 256> table{};
  for (size_t b = 0; b < 256; ++b) {
    for (size_t i = 0; i < 8; ++i) table[b] |= uint64_t{(b >> (7 - i)) & 1} << (8 * i);
  }
  return table;
}();

size_t bytesFrom(size_t arraySize, size_t start) { return start >= arraySize ? 0 : (arraySize - start) * 2; }

}  // namespace

void captureBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<int16_t> array, size_t start) {
  const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  const int32_t width = right - left + 1, height = bottom - top + 1;
  if (width > 32767 || height > 32767) raiseError(kIllegalFunctionCall);
  const size_t size = blockBytes(width, height);
  if (size > bytesFrom(array.size(), start)) raiseError(kIllegalFunctionCall);
  array[start] = static_cast<int16_t>(width);
  array[start + 1] = static_cast<int16_t>(height);
  const size_t planeRow = static_cast<size_t>((width + 7) / 8);
  size_t k = 4;
  for (int32_t row = 0; row < height; ++row) {
    for (int plane = 0; plane < 4; ++plane) {
      for (size_t byte = 0; byte < planeRow; ++byte) {
        uint8_t bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int32_t column = static_cast<int32_t>(byte * 8) + bit;
          if (column >= width) break;
          const int32_t x = left + column, y = top + row;
          const uint8_t pixel = onScreen(x, y) ? rowAt(y)[x] : 0;
          if ((pixel >> plane) & 1) bits |= static_cast<uint8_t>(0x80 >> bit);
        }
        setBlockByte(array, start, k++, bits);
      }
    }
  }
}

void putBlock(int16_t x, int16_t y, std::span<const int16_t> array, size_t start, PutAction action) {
  internal::displayChanged();
  if (bytesFrom(array.size(), start) < 4) raiseError(kIllegalFunctionCall);
  const int32_t width = array[start], height = array[start + 1];
  if (width <= 0 || height <= 0) raiseError(kIllegalFunctionCall);
  if (blockBytes(width, height) > bytesFrom(array.size(), start)) raiseError(kIllegalFunctionCall);
  if (x < 0 || y < 0 || x + width - 1 >= kScreenWidth || y + height - 1 >= kScreenHeight) {
    raiseError(kIllegalFunctionCall);
  }
  const size_t planeRow = static_cast<size_t>((width + 7) / 8);
  // The block's bytes as the array's little-endian words hold them; all of
  // them lie inside the array (checked above).
  const auto* const block = reinterpret_cast<const uint8_t*>(array.data() + start);
  uint8_t* const top = rowAt(y) + x;
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* const screen = top + static_cast<ptrdiff_t>(row) * kScreenWidth;
    const uint8_t* const plane0 = block + 4 + static_cast<size_t>(row) * 4 * planeRow;
    const uint8_t* const plane1 = plane0 + planeRow;
    const uint8_t* const plane2 = plane1 + planeRow;
    const uint8_t* const plane3 = plane2 + planeRow;
    // Eight pixels at a time: byte i of `pixels` is column 8 group + i.
    for (size_t group = 0; group < planeRow; ++group) {
      uint64_t pixels = kSpreadBits[plane0[group]] | kSpreadBits[plane1[group]] << 1 |
                        kSpreadBits[plane2[group]] << 2 | kSpreadBits[plane3[group]] << 3;
      const size_t count = std::min<size_t>(8, static_cast<size_t>(width) - 8 * group);
      uint8_t* const target = screen + 8 * group;
      // Whole groups move as one word; the last of a row may be shorter.
      uint64_t now = 0;
      if (action != PutAction::copy && action != PutAction::inverseCopy) {
        if (count == 8) {
          std::memcpy(&now, target, 8);
        } else {
          std::memcpy(&now, target, count);
        }
      }
      switch (action) {
        case PutAction::copy: break;
        case PutAction::inverseCopy: pixels ^= kOnes * 15; break;  // 15 - p for p in 0..15
        case PutAction::andWith: pixels &= now; break;
        case PutAction::orWith: pixels |= now; break;
        case PutAction::xorWith: pixels ^= now; break;
      }
      if (count == 8) {
        std::memcpy(target, &pixels, 8);
      } else {
        std::memcpy(target, &pixels, count);
      }
    }
  }
}

}  // namespace platform
