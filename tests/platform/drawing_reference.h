// Plain, pixel-by-pixel statements of the drawing rules, for the drawing
// tests: the drawing code is tuned for speed, these are written for reading.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"

namespace drawing_reference {

constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;

using Screen = std::vector<uint8_t>;  // kWidth x kHeight attributes

inline Screen screenNow() {
  const uint8_t* memory = platform::internal::videoMemory();
  return Screen(memory, memory + static_cast<size_t>(kWidth) * kHeight);
}

// The line rule: from the end with the smaller x, pixel i of n + 1 steps the
// major coordinate i times and the minor one floor((2 i minor + major) /
// (2 major)) times; mask bit 15 - i % 16 decides; off-screen pixels are skipped.
inline void referenceLine(Screen& s, int x1, int y1, int x2, int y2, uint8_t colour, uint16_t mask) {
  if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
  const int dx = x2 - x1, dy = std::abs(y2 - y1), sy = y2 >= y1 ? 1 : -1;
  const bool xMajor = dx >= dy;
  const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  for (int i = 0; i <= major; ++i) {
    const int k = major == 0 ? 0 : (2 * i * minor + major) / (2 * major);
    const int x = x1 + (xMajor ? i : k), y = y1 + sy * (xMajor ? k : i);
    if ((mask >> (15 - i % 16) & 1) != 0 && x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
      s[static_cast<size_t>(y) * kWidth + x] = colour;
    }
  }
}

// The fill rule, one pixel at a time: the run of a pixel is the stretch of
// its row around it without border pixels; a run that changes when painted,
// or the seed's run, spreads to the runs of the rows above and below that
// share a column with it.
inline void referenceFill(Screen& s, int sx, int sy, int paint, int border) {
  auto at = [&](int x, int y) -> uint8_t& { return s[static_cast<size_t>(y) * kWidth + x]; };
  if (sx < 0 || sx >= kWidth || sy < 0 || sy >= kHeight || at(sx, sy) == border) return;
  struct Seed {
    int x, y;
    bool isSeed;
  };
  std::vector<Seed> work = {{sx, sy, true}};
  while (!work.empty()) {
    const Seed seed = work.back();
    work.pop_back();
    if (at(seed.x, seed.y) == border) continue;
    int left = seed.x, right = seed.x;
    while (left > 0 && at(left - 1, seed.y) != border) --left;
    while (right < kWidth - 1 && at(right + 1, seed.y) != border) ++right;
    bool changed = false;
    for (int x = left; x <= right; ++x) changed = changed || at(x, seed.y) != paint;
    for (int x = left; x <= right; ++x) at(x, seed.y) = static_cast<uint8_t>(paint);
    if (!changed && !seed.isSeed) continue;
    for (int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= kHeight) continue;
      for (int x = left; x <= right; ++x) {
        const bool startsStretch = x == left || at(x - 1, ny) == border;
        if (at(x, ny) != border && startsStretch) work.push_back({x, ny, false});
      }
    }
  }
}

}  // namespace drawing_reference
