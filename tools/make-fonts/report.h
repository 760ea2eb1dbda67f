// The report stage of make-fonts: how close the composed syllables come to
// Unifont's, all of them and the 2,350 everyday ones.
#pragma once

#include <ostream>
#include <vector>

#include "glyphs.h"

namespace fontmaker {

// How close a font composes Unifont's syllables.
struct Figures {
  int exact = 0, exactWithoutFinal = 0, withoutFinal = 0;
  int everydayExact = 0, everydayNear = 0, everydayWorst = 0, everydayWorstSyllable = 0;
  int uWithNieunWorst = 0;  // the 38 syllables of ㅜ or ㅠ with a final ㄴ
  int uWithNieunLegible = 0;  // of them, those that read as ㅜ or ㅠ
  std::vector<int> distance;
};

Figures measure(const HangulFont& font, const std::vector<Glyph16>& source, const std::vector<bool>& everyday);

// The figures as --report prints them.
void printFigures(std::ostream& out, const Figures& f, const std::vector<bool>& everyday);

}  // namespace fontmaker
