// The glyph shapes that every stage of make-fonts shares: Unifont's 8 x 16
// and 16 x 16 bitmaps, the Hangul syllable's letters and the composition sets
// their glyphs come from, the letter font and the pixel arithmetic over it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fontmaker {

using Glyph8 = std::array<uint8_t, 16>;    // one byte a row, bit 7 leftmost
using Glyph16 = std::array<uint16_t, 16>;  // one word a row, bit 15 leftmost

// A syllable s = 0..11,171 (U+AC00 + s) has initial index s / 588 + 1 (1..19),
// vowel index s % 588 / 28 + 1 (1..21) and final index s % 28 (0: none). The
// composition tables name, for each letter, the set whose variant it uses.
inline constexpr int kSyllables = 11172;
inline constexpr int kInitials = 19, kVowels = 21, kFinals = 27;

struct Syllable {
  int initial, vowel, final;
};

inline Syllable syllableOf(int s) { return {s / 588 + 1, s % 588 / 28 + 1, s % 28}; }

struct Sets {
  int initial, vowel, final;
};

// The sets of a syllable's letters, from the program's composition tables
// (text::fillCompositionTables must have run).
Sets setsOf(const Syllable& y);

inline bool pixel(const Glyph16& g, int p) { return (g[p / 16] >> (15 - p % 16)) & 1; }
inline void setPixel(Glyph16& g, int p) { g[p / 16] = static_cast<uint16_t>(g[p / 16] | (0x8000 >> (p % 16))); }
Glyph16 orOf(const Glyph16& a, const Glyph16& b);
Glyph16 andNotOf(const Glyph16& a, const Glyph16& b);
bool isBlank(const Glyph16& g);
// The pixels of g that belong to 8-connected components touching `keep` or
// lying next to it.
Glyph16 componentsTouching(const Glyph16& g, const Glyph16& keep);
// g moved by (dx, dy) pixels; what leaves the cell is lost.
Glyph16 shifted(const Glyph16& g, int dx, int dy);
// The 8-connected components of g, in the order of their first pixel.
std::vector<Glyph16> componentsOf(const Glyph16& g);
// The horizontal and vertical runs of two or more pixels in g.
std::vector<Glyph16> runsOf(const Glyph16& g);
// The pixels that differ.
int distance(const Glyph16& a, const Glyph16& b);

// ㅇ before ㅝ ㅞ ㅟ is common (원, 월, 위); lowered, it would run into the bar below it.
inline constexpr int kKeptRaised = 12;

// Whether Unifont draws the initial of a syllable of initial set 7 raised:
// before ㅝ ㅞ ㅟ, whose long bottom stroke leaves less room, it sits two rows
// higher than before ㅘ ㅙ ㅚ ㅢ.
inline bool raisedInitial(const Syllable& y) { return y.vowel >= 15 && y.vowel <= 17; }

struct HangulFont {
  std::array<std::array<Glyph16, 20>, 8> initials{};
  std::array<std::array<Glyph16, 22>, 4> vowels{};
  std::array<std::array<Glyph16, 28>, 4> finals{};

  Glyph16 compose(const Syllable& y) const {
    const Sets s = setsOf(y);
    return orOf(orOf(initials[s.initial][y.initial], vowels[s.vowel][y.vowel]), finals[s.final][y.final]);
  }
};

}  // namespace fontmaker
