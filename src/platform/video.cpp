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
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/host.h"
#include "platform/integer.h"
#include "platform/internal.h"
#include "platform/screen.h"

namespace platform {
namespace {

std::vector<uint8_t> memory(internal::kVideoPixels, 0);
int16_t currentMode = 0;

constexpr bool onScreen(int32_t x, int32_t y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// The attribute a colour number draws: above 15 draws 15, negative nothing.
constexpr int drawnAttribute(int32_t colour) { return colour < 0 ? -1 : std::min<int32_t>(colour, 15); }

uint8_t* rowAt(int32_t y) { return memory.data() + static_cast<size_t>(y) * kScreenWidth; }

}  // namespace

namespace internal {

uint8_t* videoMemory() { return memory.data(); }
// memset, not a byte loop: instrumented builds (the fuzz targets) would keep the loop.
void clearVideoMemory() {
  displayChanged();
  std::memset(memory.data(), 0, memory.size());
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

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, uint16_t mask) {
  internal::displayChanged();
  const int a = drawnAttribute(colour);
  if (a < 0 || mask == 0) return;
  int32_t ax = x1, ay = y1, bx = x2, by = y2;
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int64_t dx = bx - ax;
  const int64_t ady = by >= ay ? by - ay : ay - by;
  const int32_t sy = by >= ay ? 1 : -1;
  const int64_t n = std::max(dx, ady);
  // The minor coordinate's offset floor((2 i minor + major) / (2 major)) is
  // kept as a remainder that steps with i: no division and no branch a pixel.
  const bool xMajor = dx >= ady;
  const int64_t twiceMinor = 2 * (xMajor ? ady : dx);
  const int64_t twiceMajor = 2 * (xMajor ? dx : ady);
  const int64_t majorX = xMajor ? 1 : 0, majorY = xMajor ? 0 : sy;
  const int64_t minorX = xMajor ? 0 : 1, minorY = xMajor ? sy : 0;
  int64_t remainder = xMajor ? dx : ady;
  if (mask == 0xFFFF && ax >= 0 && bx < kScreenWidth && std::min(ay, by) >= 0 && std::max(ay, by) < kScreenHeight) {
    // A solid line wholly on the screen: no mask bits and no clipping to test.
    const ptrdiff_t majorStep = xMajor ? 1 : sy * kScreenWidth;
    const ptrdiff_t minorStep = xMajor ? sy * kScreenWidth : 1;
    uint8_t* pixel = rowAt(ay) + ax;
    const auto value = static_cast<uint8_t>(a);
    if (twiceMinor == 0 && xMajor) {
      std::memset(pixel, value, static_cast<size_t>(n + 1));
      return;
    }
    for (int64_t i = 0; i <= n; ++i) {
      *pixel = value;
      remainder += twiceMinor;
      const int64_t step = remainder >= twiceMajor;  // by arithmetic: the steps follow no pattern
      remainder -= step * twiceMajor;
      pixel += majorStep + step * minorStep;
    }
    return;
  }
  int64_t x = ax, y = ay;
  for (int64_t i = 0; i <= n; ++i) {
    if ((mask & (1u << (15 - (i & 15)))) != 0 && x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      rowAt(static_cast<int32_t>(y))[x] = static_cast<uint8_t>(a);
    }
    remainder += twiceMinor;
    const int64_t step = remainder >= twiceMajor;  // 2 minor <= 2 major: one step at most
    remainder -= step * twiceMajor;
    x += majorX + step * minorX;
    y += majorY + step * minorY;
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

// The first byte in [from, to) that is not `value` (or `to`), eight at a time.
const uint8_t* firstOther(const uint8_t* from, const uint8_t* to, uint8_t value) {
  const uint64_t repeated = 0x0101010101010101ull * value;
  while (to - from >= 8) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    if (word != repeated) break;
    from += 8;
  }
  while (from < to && *from == value) ++from;
  return from;
}

void floodFill(double x, double y, int16_t paint, int16_t border) {
  internal::displayChanged();
  const int64_t sx = roundHalfEven(x);
  const int64_t sy = roundHalfEven(y);
  const int p = drawnAttribute(paint);
  if (p < 0 || sx < 0 || sx >= kScreenWidth || sy < 0 || sy >= kScreenHeight) return;
  const int b = drawnAttribute(border);
  if (rowAt(static_cast<int32_t>(sy))[sx] == b) return;

  struct Seed {
    int32_t x, y;
    bool isSeed;
  };
  // The work list keeps its memory from fill to fill: a view makes 1,441 fills.
  static std::vector<Seed> pending;
  pending.clear();
  pending.push_back({static_cast<int32_t>(sx), static_cast<int32_t>(sy), true});

  while (!pending.empty()) {
    const Seed seed = pending.back();
    pending.pop_back();
    uint8_t* row = rowAt(seed.y);
    if (row[seed.x] == b) continue;  // painted over by a fill of its own colour
    int32_t left = seed.x;
    while (left > 0 && row[left - 1] != b) --left;
    const void* stop = std::memchr(row + seed.x, b, static_cast<size_t>(kScreenWidth - seed.x));
    const int32_t right =
        stop == nullptr ? kScreenWidth - 1 : static_cast<int32_t>(static_cast<const uint8_t*>(stop) - row) - 1;
    const size_t length = static_cast<size_t>(right - left + 1);
    const bool changed = firstOther(row + left, row + right + 1, static_cast<uint8_t>(p)) != row + right + 1;
    if (changed) std::memset(row + left, p, length);
    if (!changed && !seed.isSeed) continue;
    // One seed for every run of the rows above and below that shares a column.
    for (int32_t ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= kScreenHeight) continue;
      const uint8_t* next = rowAt(ny);
      int32_t i = left;
      while (i <= right) {
        i = static_cast<int32_t>(firstOther(next + i, next + right + 1, static_cast<uint8_t>(b)) - next);
        if (i > right) break;
        pending.push_back({i, ny, false});
        const void* end = std::memchr(next + i, b, static_cast<size_t>(right - i + 1));
        i = end == nullptr ? right + 1 : static_cast<int32_t>(static_cast<const uint8_t*>(end) - next);
      }
    }
  }
}

size_t blockBytes(int32_t width, int32_t height) {
  return 4 + static_cast<size_t>(height) * 4 * static_cast<size_t>((width + 7) / 8);
}

namespace {

uint8_t blockByte(std::span<const int16_t> array, size_t start, size_t k) {
  const auto word = static_cast<uint16_t>(array[start + k / 2]);
  return static_cast<uint8_t>(k % 2 == 0 ? word & 0xFF : word >> 8);
}

void setBlockByte(std::span<int16_t> array, size_t start, size_t k, uint8_t value) {
  auto word = static_cast<uint16_t>(array[start + k / 2]);
  word = k % 2 == 0 ? static_cast<uint16_t>((word & 0xFF00) | value)
                    : static_cast<uint16_t>((word & 0x00FF) | (value << 8));
  array[start + k / 2] = static_cast<int16_t>(word);
}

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
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* screen = rowAt(y + row) + x;
    const size_t rowStart = 4 + static_cast<size_t>(row) * 4 * planeRow;
    for (int32_t column = 0; column < width; ++column) {
      uint8_t pixel = 0;
      for (int plane = 0; plane < 4; ++plane) {
        const uint8_t bits = blockByte(array, start, rowStart + plane * planeRow + column / 8);
        if (bits & (0x80 >> (column % 8))) pixel |= static_cast<uint8_t>(1 << plane);
      }
      uint8_t& target = screen[column];
      switch (action) {
        case PutAction::copy: target = pixel; break;
        case PutAction::inverseCopy: target = static_cast<uint8_t>(15 - pixel); break;
        case PutAction::andWith: target &= pixel; break;
        case PutAction::orWith: target |= pixel; break;
        case PutAction::xorWith: target ^= pixel; break;
      }
    }
  }
}

}  // namespace platform
