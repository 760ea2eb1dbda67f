// The refine stage of make-fonts: a local search that changes the voted
// letter glyphs so more syllables compose exactly as Unifont draws them,
// under the legibility rules of ㅜ and ㅠ before a final ㄴ.
#pragma once

#include <vector>

#include "glyphs.h"

namespace fontmaker {

inline constexpr int kNearLimit = 4;  // a syllable this many pixels off is near
inline constexpr int kNieun = 4;      // final index of ㄴ
inline constexpr int kStemRows = 2;
inline constexpr int kU = 14, kYu = 18;  // vowel indices of ㅜ and ㅠ

// Whether a composed ㅜ (stems 1) or ㅠ (stems 2) reads as such: its lowest
// bar is one row thick, and the kStemRows rows below it hold the same stems
// and nothing else.
bool readsAsLowerVowel(const Glyph16& g, int stems);

// The refined font from `voted`; false when the voted glyphs already break a
// legibility rule that the search cannot mend.
bool refineHangul(const std::vector<Glyph16>& source, const std::vector<bool>& everyday, const HangulFont& voted,
                  HangulFont& refined);

}  // namespace fontmaker
