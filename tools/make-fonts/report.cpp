// The report stage (report.h).
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "refine.h"

namespace fontmaker {

// Scores a font against the source bitmaps and prints the scores as text. measure composes each
// syllable once and counts its pixel distance in overlapping groups: all syllables, those without
// a final, the everyday ones, and ㅜ or ㅠ with a final ㄴ. printFigures needs the result of measure
// and the same everyday flags, because it looks up f.distance by syllable number. source and
// everyday must each hold kSyllables entries in that numbering.
Figures measure(const HangulFont& font, const std::vector<Glyph16>& source, const std::vector<bool>& everyday) {
  Figures f;
  for (int s = 0; s < kSyllables; ++s) {
    const Syllable y = syllableOf(s);
    const int d = distance(font.compose(y), source[s]);
    f.distance.push_back(d);
    f.exact += d == 0;
    if (y.final == 0) {
      ++f.withoutFinal;
      f.exactWithoutFinal += d == 0;
    }
    if (everyday[s]) {
      f.everydayExact += d == 0;
      f.everydayNear += d <= kNearLimit;
      // The strict comparison keeps the lowest-numbered syllable on a tie. If all are exact, the
      // worst stays 0 pixels at syllable 0.
      if (d > f.everydayWorst) {
        f.everydayWorst = d;
        f.everydayWorstSyllable = s;
      }
    }
    if ((y.vowel == kU || y.vowel == kYu) && y.final == kNieun) {
      f.uWithNieunWorst = std::max(f.uWithNieunWorst, d);
      f.uWithNieunLegible += readsAsLowerVowel(font.compose(y), y.vowel == kU ? 1 : 2);
    }
  }
  return f;
}

namespace {

std::string utf8Of(int s) {
  const unsigned c = 0xAC00u + static_cast<unsigned>(s);
  // U+AC00 onwards always takes three UTF-8 bytes, split 4, 6 and 6 bits: s = 0 gives EA B0 80.
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

}  // namespace

void printFigures(std::ostream& out, const Figures& f, const std::vector<bool>& everyday) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer,
                "all 11,172 syllables: %d exact (%.1f%%); without a final %d of %d, with one %d of %d\n"
                "the 2,350 everyday syllables (KS X 1001): %d exact (%.1f%%), %d within %d pixels (%.1f%%), "
                "the worst %d pixels off (%s)\n"
                "the 38 syllables of ㅜ or ㅠ with a final ㄴ: at most %d pixels off, %d read as ㅜ or ㅠ "
                "(a bar one row thick, a stem of %d rows below it)\n",
                f.exact, 100.0 * f.exact / kSyllables, f.exactWithoutFinal, f.withoutFinal, f.exact - f.exactWithoutFinal,
                kSyllables - f.withoutFinal, f.everydayExact, 100.0 * f.everydayExact / 2350, f.everydayNear, kNearLimit,
                100.0 * f.everydayNear / 2350, f.everydayWorst, utf8Of(f.everydayWorstSyllable).c_str(),
                f.uWithNieunWorst, f.uWithNieunLegible, kStemRows);
  out << buffer;
  // This list has no fixed length, so it bypasses the buffer. Each distance follows its syllable
  // directly, as in 가7.
  out << "everyday syllables more than " << kNearLimit << " pixels off:";
  for (int s = 0; s < kSyllables; ++s) {
    if (everyday[s] && f.distance[s] > kNearLimit) out << ' ' << utf8Of(s) << f.distance[s];
  }
  out << '\n';
}

}  // namespace fontmaker
