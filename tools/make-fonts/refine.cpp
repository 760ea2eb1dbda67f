// The refine stage (refine.h).
#include "refine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace fontmaker {
namespace {

// The search
//
// The vote gives every glyph the shape most of its syllables agree on. A
// local search then changes glyphs to lower a cost summed over the syllables:
// each syllable costs its distance from Unifont (pixels that differ) plus a
// fixed charge for not being exact and another for being more than a few
// pixels off, so a change that makes some syllables exact is worth a pixel or
// two elsewhere. The KS X 1001 everyday syllables weigh more. The moves are a
// pixel, a stroke (a connected run of pixels, or what one syllable lacks or
// has too much), a stroke moved from one glyph of a syllable to another, and
// a glyph or one of its strokes shifted by a pixel. Every step is integer and
// runs in a fixed order, so the result is the same on every run.

constexpr int kGlyphs = 360;
constexpr int kEverydayWeight = 2;
constexpr int kNotExactCharge = 30;
constexpr int kNotNearCharge = 4;
constexpr int kFarLimit = 30;
constexpr int kFarCharge = 30;
constexpr int kRefinePasses = 40;

int costOf(int d) {
  return d + (d > 0 ? kNotExactCharge : 0) + (d > kNearLimit ? kNotNearCharge : 0) + (d > kFarLimit ? kFarCharge : 0);
}

// The glyph numbers of a syllable's three letters, as the file orders them.
std::array<int, 3> glyphsOf(const Syllable& y) {
  const Sets s = setsOf(y);
  return {20 * s.initial + y.initial, 160 + 22 * s.vowel + y.vowel, 248 + 28 * s.final + y.final};
}

std::array<Glyph16, kGlyphs> flatten(const HangulFont& font) {
  std::array<Glyph16, kGlyphs> out{};
  int g = 0;
  for (const auto& set : font.initials) for (const auto& glyph : set) out[g++] = glyph;
  for (const auto& set : font.vowels) for (const auto& glyph : set) out[g++] = glyph;
  for (const auto& set : font.finals) for (const auto& glyph : set) out[g++] = glyph;
  return out;
}

HangulFont unflatten(const std::array<Glyph16, kGlyphs>& glyphs) {
  HangulFont font;
  int g = 0;
  for (auto& set : font.initials) for (auto& glyph : set) glyph = glyphs[g++];
  for (auto& set : font.vowels) for (auto& glyph : set) glyph = glyphs[g++];
  for (auto& set : font.finals) for (auto& glyph : set) glyph = glyphs[g++];
  return font;
}

// ---- Legibility rules ----------------------------------------------------------
//
// Pixel distance alone would give ㅜ and ㅠ before a final ㄴ a doubled bar and
// a one-pixel stem (운 reads as 은, 눈 as 는): the final ㄴ shared by ㅗ ㅛ ㅜ ㅠ ㅡ
// would carry the row-8 bar ㅗ ㅛ ㅡ also draw. So the search keeps three rules:
// that final ㄴ inks nothing above kNieunTop (the rows of the vowel); the
// glyphs of ㅗ ㅛ ㅡ with a final draw their own bar; and every ㅜ or ㅠ with a
// final ㄴ, composed, shows a bar one row thick with at least kStemRows rows
// below it holding nothing but the stem (one pixel for ㅜ, two apart for ㅠ).

constexpr int kNieunTop = 11;       // the first row that final ㄴ may ink
constexpr int kBarRun = 11;         // a vowel bar: a row with a run this long
constexpr int kO = 9, kYo = 13, kEu = 19;

int longestRun(uint16_t row) {
  int best = 0;
  for (int run = 0; row; row = static_cast<uint16_t>(row << 1)) {
    run = (row & 0x8000) ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

bool hasBar(const Glyph16& g) {
  for (uint16_t row : g) if (longestRun(row) >= kBarRun) return true;
  return false;
}

}  // namespace

bool readsAsLowerVowel(const Glyph16& g, int stems) {
  int bar = -1;
  for (int r = 0; r < 16; ++r) if (longestRun(g[r]) >= kBarRun) bar = r;
  if (bar < 1 || bar + kStemRows > 15 || longestRun(g[bar - 1]) >= kBarRun) return false;
  const uint16_t stem = g[bar + 1];
  if (std::popcount(stem) != stems || (stem & (stem >> 1)) != 0) return false;
  for (int k = 2; k <= kStemRows; ++k) if (g[bar + k] != stem) return false;
  return true;
}

namespace {

bool inksAbove(const Glyph16& g, int row) {
  for (int r = 0; r < row; ++r) if (g[r]) return true;
  return false;
}

class Refiner {
 public:
  Refiner(const std::vector<Glyph16>& source, const std::vector<bool>& everyday, const HangulFont& start)
      : source_(source), glyphs_(flatten(start)) {
    for (int s = 0; s < kSyllables; ++s) {
      letters_.push_back(glyphsOf(syllableOf(s)));
      weight_.push_back(everyday[s] ? kEverydayWeight : 1);
      for (int g : letters_[s]) users_[g].push_back(s);
    }
    startLegible();
    for (int s = 0; s < kSyllables; ++s) distance_.push_back(distance(composed(s, -1, {}, -1, {}), source_[s]));
  }

  HangulFont font() const { return unflatten(glyphs_); }

  // Whether the glyphs keep the legibility rules (they do from the start on,
  // unless the vote gave shapes the start cannot mend).
  bool legible() const {
    for (int g = 0; g < kGlyphs; ++g) {
      if (ruled_[g] && !keepsRules(g, glyphs_[g])) return false;
    }
    return true;
  }

  void run() {
    for (int pass = 0; pass < kRefinePasses; ++pass) {
      const int before = accepted_;
      pixelPass();
      strokePass();
      residuePass();
      if (accepted_ == before) break;
    }
  }

 private:
  Glyph16 composed(int s, int a, const Glyph16& newA, int b, const Glyph16& newB) const {
    Glyph16 g{};
    for (int k : letters_[s]) g = orOf(g, k == a ? newA : k == b ? newB : glyphs_[k]);
    return g;
  }

  // Sets glyph a to newA (and b to newB, b may be -1) when that lowers the cost.
  bool tryChange(int a, const Glyph16& newA, int b = -1, const Glyph16& newB = {}) {
    if (newA == glyphs_[a] && (b < 0 || newB == glyphs_[b])) return false;
    if (a == 140 + kKeptRaised || b == 140 + kKeptRaised) return false;
    if ((a % 20 == 0 && a < 160) || (a >= 160 && a < 248 && (a - 160) % 22 == 0) || (a >= 248 && (a - 248) % 28 == 0))
      return false;  // the glyphs for "no letter" stay blank
    long delta = 0;
    changed_.clear();
    for (int pick = 0; pick < 2; ++pick) {
      const int g = pick == 0 ? a : b;
      if (g < 0) continue;
      for (int s : users_[g]) {
        if (pick == 1 && a >= 0 && (letters_[s][0] == a || letters_[s][1] == a || letters_[s][2] == a)) continue;
        const int d = distance(composed(s, a, newA, b, newB), source_[s]);
        if (d == distance_[s]) continue;
        delta += static_cast<long>(weight_[s]) * (costOf(d) - costOf(distance_[s]));
        changed_.push_back({s, d});
      }
    }
    if (delta >= 0 || !keepsRules(a, newA, b, newB)) return false;
    glyphs_[a] = newA;
    if (b >= 0) glyphs_[b] = newB;
    for (const auto& [s, d] : changed_) distance_[s] = d;
    ++accepted_;
    return true;
  }

  void pixelPass() {
    for (int g = 0; g < kGlyphs; ++g) {
      for (int p = 0; p < 256; ++p) {
        Glyph16 flipped = glyphs_[g];
        flipped[p / 16] = static_cast<uint16_t>(flipped[p / 16] ^ (0x8000 >> (p % 16)));
        tryChange(g, flipped);
      }
    }
  }

  // Each stroke of a glyph dropped, or moved by a pixel; the whole glyph moved by a pixel.
  void strokePass() {
    static constexpr int kSteps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    static constexpr int kGlyphSteps[6][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {0, -2}, {0, 2}};
    for (int g = 0; g < kGlyphs; ++g) {
      if (isBlank(glyphs_[g])) continue;
      for (const auto& step : kGlyphSteps) tryChange(g, shifted(glyphs_[g], step[0], step[1]));
      std::vector<Glyph16> strokes = componentsOf(glyphs_[g]);
      for (const Glyph16& run : runsOf(glyphs_[g])) strokes.push_back(run);
      for (const Glyph16& stroke : strokes) {
        const Glyph16 rest = andNotOf(glyphs_[g], stroke);
        if (rest == glyphs_[g]) continue;  // an earlier change took it
        tryChange(g, rest);
        for (const auto& step : kSteps) tryChange(g, orOf(rest, shifted(stroke, step[0], step[1])));
      }
    }
  }

  // For each syllable still off: what it lacks, added to one of its glyphs;
  // what it has too much, taken from the glyphs that draw it, alone or moved
  // to another of its glyphs; and what it has too much traded for what it lacks.
  void residuePass() {
    for (int s = 0; s < kSyllables; ++s) {
      if (distance_[s] == 0) continue;
      const Glyph16 drawn = composed(s, -1, {}, -1, {});
      const std::vector<Glyph16> missing = componentsOf(andNotOf(source_[s], drawn));
      const std::vector<Glyph16> extra = componentsOf(andNotOf(drawn, source_[s]));
      for (const Glyph16& m : missing) {
        for (int g : letters_[s]) tryChange(g, orOf(glyphs_[g], m));
      }
      for (const Glyph16& e : extra) {
        for (int g : letters_[s]) {
          if (andNotOf(e, glyphs_[g]) == e) continue;
          tryChange(g, andNotOf(glyphs_[g], e));
          for (const Glyph16& m : missing) {
            for (int h : letters_[s]) {
              if (h == g) tryChange(g, orOf(andNotOf(glyphs_[g], e), m));
              else tryChange(g, andNotOf(glyphs_[g], e), h, orOf(glyphs_[h], m));
            }
          }
        }
      }
    }
  }

  // The glyphs the legibility rules speak of, and the start that keeps them:
  // the final ㄴ of the set of ㅗ ㅛ ㅜ ㅠ ㅡ loses what it inks in the vowel's
  // rows, and the glyphs of ㅗ ㅛ ㅡ with a final that lack a bar take it over.
  void startLegible() {
    for (int s = 0; s < kSyllables; ++s) {
      const Syllable y = syllableOf(s);
      if (y.final == 0) continue;
      if (y.vowel == kU || y.vowel == kYu) {
        if (y.final != kNieun) continue;
        nieun_ = letters_[s][2];
        lowerVowel_.push_back(s);
        for (int g : letters_[s]) ruled_[g] = true;
      } else if (y.vowel == kO || y.vowel == kYo || y.vowel == kEu) {
        ownBar_[letters_[s][1]] = ruled_[letters_[s][1]] = true;
      }
    }
    Glyph16 vowelPart = glyphs_[nieun_];
    for (int r = kNieunTop; r < 16; ++r) vowelPart[r] = 0;
    glyphs_[nieun_] = andNotOf(glyphs_[nieun_], vowelPart);
    for (int g = 0; g < kGlyphs; ++g) {
      if (ownBar_[g] && !hasBar(glyphs_[g])) glyphs_[g] = orOf(glyphs_[g], vowelPart);
    }
  }

  // Whether glyph a drawn as newA (and b as newB) keeps the rules.
  bool keepsRules(int a, const Glyph16& newA, int b = -1, const Glyph16& newB = {}) const {
    if (!ruled_[a] && (b < 0 || !ruled_[b])) return true;
    for (int pick = 0; pick < 2; ++pick) {
      const int g = pick == 0 ? a : b;
      const Glyph16& drawn = pick == 0 ? newA : newB;
      if (g < 0) continue;
      if (g == nieun_ && inksAbove(drawn, kNieunTop)) return false;
      if (ownBar_[g] && !hasBar(drawn)) return false;
    }
    for (int s : lowerVowel_) {
      const auto& l = letters_[s];
      const bool touched = l[0] == a || l[1] == a || l[2] == a || (b >= 0 && (l[0] == b || l[1] == b || l[2] == b));
      if (touched && !readsAsLowerVowel(composed(s, a, newA, b, newB), syllableOf(s).vowel == kU ? 1 : 2)) return false;
    }
    return true;
  }

  const std::vector<Glyph16>& source_;
  std::array<Glyph16, kGlyphs> glyphs_;
  int nieun_ = -1;
  std::vector<int> lowerVowel_;
  std::array<bool, kGlyphs> ruled_{}, ownBar_{};
  std::vector<std::array<int, 3>> letters_;
  std::vector<int> weight_;
  std::array<std::vector<int>, kGlyphs> users_;
  std::vector<int> distance_;
  std::vector<std::pair<int, int>> changed_;
  int accepted_ = 0;
};

}  // namespace

bool refineHangul(const std::vector<Glyph16>& source, const std::vector<bool>& everyday, const HangulFont& voted,
                  HangulFont& refined) {
  Refiner refiner(source, everyday, voted);
  if (!refiner.legible()) return false;
  refiner.run();
  refined = refiner.font();
  return true;
}

}  // namespace fontmaker
