// The pixel arithmetic of glyphs (glyphs.h).
#include "glyphs.h"

#include <bit>

#include "text/text.h"

namespace fontmaker {

Sets setsOf(const Syllable& y) {
  const bool hasFinal = y.final != 0;
  // The initial's set depends on the vowel and on whether a final follows, the vowel's on the
  // initial and the same condition, and the final's on the vowel alone. The values stand in the
  // field order of Sets.
  return {text::compositionEntry(2, hasFinal ? 2 : 1, y.vowel), text::compositionEntry(1, hasFinal ? 1 : 0, y.initial),
          text::compositionEntry(2, 0, y.vowel)};
}

Glyph16 orOf(const Glyph16& a, const Glyph16& b) {
  Glyph16 g{};
  for (int r = 0; r < 16; ++r) g[r] = static_cast<uint16_t>(a[r] | b[r]);
  return g;
}

Glyph16 componentsTouching(const Glyph16& g, const Glyph16& keep) {
  Glyph16 out{};
  std::array<bool, 256> seen{};
  for (int start = 0; start < 256; ++start) {
    if (!pixel(g, start) || seen[start]) continue;
    // The stack drives the flood fill and empties; component keeps every pixel, because the fill
    // may meet keep only at its last one.
    std::vector<int> component{start}, stack{start};
    seen[start] = true;
    bool touches = false;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = p % 16 + dx, y = p / 16 + dy;
          // Without the column test, x = 16 in row 0 would give q = 16, the first pixel of row 1,
          // and join opposite edges.
          if (x < 0 || x > 15 || y < 0 || y > 15) continue;
          const int q = 16 * y + x;
          // The offsets include (0, 0), so overlapping keep counts as well as lying beside it.
          touches = touches || pixel(keep, q);
          if (pixel(g, q) && !seen[q]) {
            // Marked when pushed, so a pixel with several neighbours enters the component once.
            seen[q] = true;
            component.push_back(q);
            stack.push_back(q);
          }
        }
      }
    }
    if (touches) {
      for (int p : component) setPixel(out, p);
    }
  }
  return out;
}

int distance(const Glyph16& a, const Glyph16& b) {
  int d = 0;
  // The cast is needed: the XOR promotes to int, and std::popcount takes only unsigned types.
  for (int r = 0; r < 16; ++r) d += std::popcount(static_cast<uint16_t>(a[r] ^ b[r]));
  return d;
}

Glyph16 andNotOf(const Glyph16& a, const Glyph16& b) {
  Glyph16 g{};
  for (int r = 0; r < 16; ++r) g[r] = static_cast<uint16_t>(a[r] & ~b[r]);
  return g;
}

bool isBlank(const Glyph16& g) {
  for (uint16_t row : g) if (row) return false;
  return true;
}

Glyph16 shifted(const Glyph16& g, int dx, int dy) {
  Glyph16 out{};
  for (int r = 0; r < 16; ++r) {
    const int from = r - dy;
    if (from < 0 || from > 15) continue;
    // Bit 15 is leftmost, so a right shift moves the row right; the cast drops what a left shift
    // pushes past bit 15.
    out[r] = static_cast<uint16_t>(dx >= 0 ? g[from] >> dx : g[from] << -dx);
  }
  return out;
}

std::vector<Glyph16> componentsOf(const Glyph16& g) {
  std::vector<Glyph16> out;
  Glyph16 left = g;
  for (int start = 0; start < 256; ++start) {
    if (!pixel(left, start)) continue;
    Glyph16 seed{};
    setPixel(seed, start);
    // The seed is a pixel of g, so whatever touches it belongs to its own component and exactly
    // one comes back.
    const Glyph16 component = componentsTouching(g, seed);
    left = andNotOf(left, component);
    out.push_back(component);
  }
  return out;
}

std::vector<Glyph16> runsOf(const Glyph16& g) {
  std::vector<Glyph16> out;
  for (int r = 0; r < 16; ++r) {
    for (int x = 0; x < 16;) {
      if (!pixel(g, 16 * r + x)) { ++x; continue; }
      Glyph16 run{};
      int end = x;
      while (end < 16 && pixel(g, 16 * r + end)) setPixel(run, 16 * r + end++);
      // A lone pixel is no run; a pixel where strokes cross can appear in both a horizontal and a
      // vertical one.
      if (end - x >= 2) out.push_back(run);
      x = end;
    }
  }
  for (int x = 0; x < 16; ++x) {
    for (int r = 0; r < 16;) {
      if (!pixel(g, 16 * r + x)) { ++r; continue; }
      Glyph16 run{};
      int end = r;
      while (end < 16 && pixel(g, 16 * end + x)) setPixel(run, 16 * end++ + x);
      if (end - r >= 2) out.push_back(run);
      r = end;
    }
  }
  return out;
}

}  // namespace fontmaker
