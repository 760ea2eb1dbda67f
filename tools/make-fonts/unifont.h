// The read stage of make-fonts: GNU Unifont's hex file, the glyphs taken
// from it, and the list of everyday syllables. Failures are returned with a
// message in `error`.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "glyphs.h"

namespace fontmaker {

inline constexpr const char* kDefaultUnifont = "/usr/share/unifont/unifont.hex";

struct Unifont {
  std::map<char32_t, Glyph8> narrow;
  std::map<char32_t, Glyph16> wide;
};

// Reads "CODE:BITMAP" lines (a regular file, as a stream); 32 hex digits are
// an 8 x 16 glyph, 64 a 16 x 16 one. Kept: the narrow glyphs of the basic
// plane and the wide ones of the Hangul syllables, all that is used.
bool readUnifont(const std::string& path, Unifont& font, std::string& error);

// The 256 code page 437 glyphs as Unifont draws them; bytes 0 and 255 blank.
bool cp437Glyphs(const Unifont& font, std::array<Glyph8, 256>& glyphs, std::string& error);

// The single-byte drawing shows bits 7..1 only: a glyph that inks bit 0 and
// leaves bit 7 empty moves one pixel left; full-width glyphs stay. `moved`
// and `cut` count the glyphs of each kind.
std::array<Glyph8, 256> englishGlyphs(const std::array<Glyph8, 256>& glyphs, int& moved, int& cut);

// Unifont's 11,172 syllables, U+AC00 onwards.
bool unifontSyllables(const Unifont& unifont, std::vector<Glyph16>& source, std::string& error);

// The 2,350 syllables of KS X 1001 (EUC-KR B0A1..C8FE), marked by syllable
// number, through the C library's own EUC-KR conversion.
bool everydaySyllables(std::vector<bool>& everyday, std::string& error);

}  // namespace fontmaker
