// make-fonts: builds the program's bitmap fonts from GNU Unifont's hex file.
//
//   make-fonts [--unifont FILE] [--text-font FILE] [--english FILE] [--hangul FILE] [--report]
//
// --text-font writes the platform's 8 x 16 text font as a C++ include, the
// glyphs as Unifont draws them.
// --english writes ENGLISH.FNT: the same 256 glyphs, each one that inks its
// rightmost column (which the single-byte drawing drops) moved one pixel
// left when its leftmost column is empty.
// --hangul writes HANGUL.FNT: the 360 letter glyphs (8 initial sets of 20,
// 4 vowel sets of 22, 4 final sets of 28) recovered from Unifont's 11,172
// precomposed 16 x 16 syllables: voted from the syllables that use them,
// then refined by a local search against Unifont's own syllables, under
// rules that keep ㅜ and ㅠ before a final ㄴ readable.
// --report prints how close the composed syllables come to Unifont's: all
// of them, the 2,350 everyday ones of KS X 1001, and those that stay off.
// Output is deterministic: the same hex file gives the same bytes. Every
// file is written whole (fileio/whole_file.h: a temporary file renamed over it); a file that
// cannot be read or written ends the program with status 1 and the reason.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "driver/driver.h"
#include "fileio/whole_file.h"
#include "platform/cp437.h"
#include "text/text.h"

namespace {

constexpr const char* kDefaultUnifont = "/usr/share/unifont/unifont.hex";

using Glyph8 = std::array<uint8_t, 16>;    // one byte a row, bit 7 leftmost
using Glyph16 = std::array<uint16_t, 16>;  // one word a row, bit 15 leftmost

struct Unifont {
  std::map<char32_t, Glyph8> narrow;
  std::map<char32_t, Glyph16> wide;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool parseHex(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    int d = hexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// Reads "CODE:BITMAP" lines; 32 hex digits are an 8 x 16 glyph, 64 a 16 x 16 one.
bool readUnifont(const std::string& path, Unifont& font, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto colon = line.find(':');
    uint32_t code = 0;
    const std::string bits = colon == std::string::npos ? "" : line.substr(colon + 1);
    bool good = colon != std::string::npos && parseHex(line.substr(0, colon), code) &&
                (bits.size() == 32 || bits.size() == 64);
    for (size_t i = 0; good && i < bits.size(); ++i) good = hexDigit(bits[i]) >= 0;
    if (!good) {
      error = path + ":" + std::to_string(lineNumber) + ": not a Unifont hex line";
      return false;
    }
    if (bits.size() == 32) {
      Glyph8 g{};
      for (int r = 0; r < 16; ++r) g[r] = static_cast<uint8_t>(hexDigit(bits[2 * r]) * 16 + hexDigit(bits[2 * r + 1]));
      font.narrow[code] = g;
    } else {
      Glyph16 g{};
      for (int r = 0; r < 16; ++r) {
        uint16_t w = 0;
        for (int k = 0; k < 4; ++k) w = static_cast<uint16_t>(w * 16 + hexDigit(bits[4 * r + k]));
        g[r] = w;
      }
      font.wide[code] = g;
    }
  }
  return true;
}

// The 256 code page 437 glyphs as Unifont draws them; bytes 0 and 255 blank.
bool cp437Glyphs(const Unifont& font, std::array<Glyph8, 256>& glyphs, std::string& error) {
  for (int b = 0; b < 256; ++b) {
    glyphs[b] = Glyph8{};
    if (b == 0 || b == 255) continue;
    const char32_t c = platform::cp437ToUnicode(static_cast<uint8_t>(b));
    auto it = font.narrow.find(c);
    if (it == font.narrow.end()) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "no 8 x 16 glyph for U+%04X (byte %02Xh)", static_cast<unsigned>(c), b);
      error = buffer;
      return false;
    }
    glyphs[b] = it->second;
  }
  return true;
}

// The single-byte drawing shows bits 7..1 only: a glyph that inks bit 0 and
// leaves bit 7 empty moves one pixel left; full-width glyphs stay.
std::array<Glyph8, 256> englishGlyphs(const std::array<Glyph8, 256>& glyphs, int& moved, int& cut) {
  std::array<Glyph8, 256> out = glyphs;
  moved = cut = 0;
  for (auto& g : out) {
    uint8_t any = 0;
    for (uint8_t row : g) any = static_cast<uint8_t>(any | row);
    if (!(any & 0x01)) continue;
    if (any & 0x80) {
      ++cut;
      continue;
    }
    ++moved;
    for (uint8_t& row : g) row = static_cast<uint8_t>(row << 1);
  }
  return out;
}

// Writes the file whole (fileio/whole_file.h); a failure is said with its reason.
bool writeBytes(const std::string& path, const std::string& bytes) {
  std::string error;
  if (!fileio::writeWhole(path, bytes, error)) std::cerr << "make-fonts: " << error << "\n";
  return error.empty();
}

bool writeTextFont(const std::string& path, const std::array<Glyph8, 256>& glyphs) {
  std::ostringstream out;
  out << "// The platform's 8 x 16 text font in code page 437 order: 16 bytes a\n"
         "// glyph, one byte a row, bit 7 leftmost. Made by tools/make-fonts from\n"
         "// GNU Unifont (GPLv2+ with the font embedding exception); do not edit.\n"
         "#pragma once\n\n"
         "inline constexpr unsigned char kTextFont[256 * 16] = {\n";
  char buffer[8];
  for (int b = 0; b < 256; ++b) {
    out << "   ";
    for (int r = 0; r < 16; ++r) {
      std::snprintf(buffer, sizeof buffer, " 0x%02X,", glyphs[b][r]);
      out << buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%02X", b);
    out << "  // " << buffer << "h\n";
  }
  out << "};\n";
  return writeBytes(path, out.str());
}


// ---- Hangul ------------------------------------------------------------------
//
// A syllable s = 0..11,171 (U+AC00 + s) has initial index s / 588 + 1 (1..19),
// vowel index s % 588 / 28 + 1 (1..21) and final index s % 28 (0: none). The
// composition tables name, for each letter, the set whose variant it uses.

constexpr int kSyllables = 11172;
constexpr int kInitials = 19, kVowels = 21, kFinals = 27;
constexpr int kVotingRounds = 20;
constexpr int kVowelShare = 93;            // percent of the set's syllables
constexpr int kFirstConsonantShare = 90;
constexpr int kConsonantShare = 50;

struct Syllable {
  int initial, vowel, final;
};

Syllable syllableOf(int s) { return {s / 588 + 1, s % 588 / 28 + 1, s % 28}; }

struct Sets {
  int initial, vowel, final;
};

Sets setsOf(const Syllable& y) {
  const bool hasFinal = y.final != 0;
  return {text::compositionEntry(2, hasFinal ? 2 : 1, y.vowel), text::compositionEntry(1, hasFinal ? 1 : 0, y.initial),
          text::compositionEntry(2, 0, y.vowel)};
}

bool pixel(const Glyph16& g, int p) { return (g[p / 16] >> (15 - p % 16)) & 1; }
void setPixel(Glyph16& g, int p) { g[p / 16] = static_cast<uint16_t>(g[p / 16] | (0x8000 >> (p % 16))); }
Glyph16 orOf(const Glyph16& a, const Glyph16& b) {
  Glyph16 g{};
  for (int r = 0; r < 16; ++r) g[r] = static_cast<uint16_t>(a[r] | b[r]);
  return g;
}

struct HangulFont {
  std::array<std::array<Glyph16, 20>, 8> initials{};
  std::array<std::array<Glyph16, 22>, 4> vowels{};
  std::array<std::array<Glyph16, 28>, 4> finals{};

  Glyph16 compose(const Syllable& y) const {
    const Sets s = setsOf(y);
    return orOf(orOf(initials[s.initial][y.initial], vowels[s.vowel][y.vowel]), finals[s.final][y.final]);
  }
};

// The pixels of g that belong to 8-connected components touching `keep` or
// lying next to it.
Glyph16 componentsTouching(const Glyph16& g, const Glyph16& keep) {
  Glyph16 out{};
  std::array<bool, 256> seen{};
  for (int start = 0; start < 256; ++start) {
    if (!pixel(g, start) || seen[start]) continue;
    std::vector<int> component{start}, stack{start};
    seen[start] = true;
    bool touches = false;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = p % 16 + dx, y = p / 16 + dy;
          if (x < 0 || x > 15 || y < 0 || y > 15) continue;
          const int q = 16 * y + x;
          touches = touches || pixel(keep, q);
          if (pixel(g, q) && !seen[q]) {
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

// Per-pixel vote: lit where at least share (in percent) of the voters that
// see the pixel have it lit; `hidden` tells which pixels a voter does not see.
template <typename Hidden>
Glyph16 vote(const std::vector<int>& syllables, const std::vector<Glyph16>& source, Hidden hidden, int share) {
  Glyph16 g{};
  for (int p = 0; p < 256; ++p) {
    int lit = 0, voters = 0;
    for (int s : syllables) {
      if (hidden(s, p)) continue;
      ++voters;
      lit += pixel(source[s], p);
    }
    if (voters > 0 && lit * 100 >= share * voters) setPixel(g, p);
  }
  return g;
}


// Unifont's 11,172 syllables, U+AC00 onwards.
bool unifontSyllables(const Unifont& unifont, std::vector<Glyph16>& source, std::string& error) {
  source.assign(kSyllables, Glyph16{});
  for (int s = 0; s < kSyllables; ++s) {
    auto it = unifont.wide.find(static_cast<char32_t>(0xAC00 + s));
    if (it == unifont.wide.end()) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "no 16 x 16 glyph for U+%04X", 0xAC00 + s);
      error = buffer;
      return false;
    }
    source[s] = it->second;
  }
  return true;
}

// ㅇ before ㅝ ㅞ ㅟ is common (원, 월, 위); lowered, it would run into the bar below it.
constexpr int kKeptRaised = 12;

// Whether Unifont draws the initial of a syllable of initial set 7 raised:
// before ㅝ ㅞ ㅟ, whose long bottom stroke leaves less room, it sits two rows
// higher than before ㅘ ㅙ ㅚ ㅢ.
bool raisedInitial(const Syllable& y) { return y.vowel >= 15 && y.vowel <= 17; }

// The letter glyphs voted from the syllables that use them.
HangulFont voteHangul(const std::vector<Glyph16>& source, const std::vector<bool>& everyday) {
  HangulFont font;
  const auto none = [](int, int) { return false; };

  // Vowels: the pixels nearly all syllables of the set share. Sets 0 and 2
  // serve only the initials ㄱ and ㅋ, so their common strokes survive too;
  // of those sets only the strokes that touch or lie next to the vowel as
  // sets 1 and 3 draw it stay (else a lone vowel shows a ghost ㄱ).
  for (int set : {1, 3, 0, 2}) {
    for (int v = 1; v <= kVowels; ++v) {
      std::vector<int> members;
      for (int s = 0; s < kSyllables; ++s) {
        const Syllable y = syllableOf(s);
        if (y.vowel == v && setsOf(y).vowel == set) members.push_back(s);
      }
      Glyph16 g = vote(members, source, none, kVowelShare);
      if (set == 0 || set == 2) g = componentsTouching(g, font.vowels[set + 1][v]);
      font.vowels[set][v] = g;
    }
  }
  // Initials and finals: a majority over the set's syllables, each syllable
  // blind where its vowel and its other consonant draw. The two consonants
  // hide each other, so they are voted on in turns until neither changes;
  // the first turn, with the other consonant still unknown, keeps only the
  // pixels nearly all syllables share.
  // Initial set 7 serves two shapes of vowel; the raised initial drawn before
  // the vowels with a long bottom stroke never runs into the bar below it.
  std::array<std::array<std::vector<int>, 20>, 8> initialVoters;
  std::array<std::array<std::vector<int>, 28>, 4> finalVoters;
  std::array<int, 20> raisedWanted{}, lowWanted{};
  for (int s = 0; s < kSyllables; ++s) {
    const Syllable y = syllableOf(s);
    if (setsOf(y).initial == 7 && everyday[s]) ++(raisedInitial(y) ? raisedWanted : lowWanted)[y.initial];
  }
  for (int s = 0; s < kSyllables; ++s) {
    const Syllable y = syllableOf(s);
    const Sets sets = setsOf(y);
    const bool raised = y.initial == kKeptRaised || raisedWanted[y.initial] >= lowWanted[y.initial];
    if (sets.initial != 7 || raisedInitial(y) == raised) initialVoters[sets.initial][y.initial].push_back(s);
    if (y.final != 0) finalVoters[sets.final][y.final].push_back(s);
  }
  const auto hiddenFromInitial = [&](int s, int p) {
    const Syllable y = syllableOf(s);
    const Sets sets = setsOf(y);
    return pixel(font.vowels[sets.vowel][y.vowel], p) || pixel(font.finals[sets.final][y.final], p);
  };
  const auto hiddenFromFinal = [&](int s, int p) {
    const Syllable y = syllableOf(s);
    const Sets sets = setsOf(y);
    return pixel(font.vowels[sets.vowel][y.vowel], p) || pixel(font.initials[sets.initial][y.initial], p);
  };
  for (int round = 0; round < kVotingRounds; ++round) {
    const HangulFont before = font;
    const int share = round == 0 ? kFirstConsonantShare : kConsonantShare;
    for (int set = 0; set < 8; ++set) {
      for (int i = 1; i <= kInitials; ++i) font.initials[set][i] = vote(initialVoters[set][i], source, hiddenFromInitial, share);
    }
    for (int set = 0; set < 4; ++set) {
      for (int f = 1; f <= kFinals; ++f) font.finals[set][f] = vote(finalVoters[set][f], source, hiddenFromFinal, share);
    }
    if (round > 0 && font.initials == before.initials && font.finals == before.finals) break;
  }

  return font;
}

// ---- Refinement --------------------------------------------------------------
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
constexpr int kNearLimit = 4;
constexpr int kNotNearCharge = 4;
constexpr int kFarLimit = 30;
constexpr int kFarCharge = 30;
constexpr int kRefinePasses = 40;

int distance(const Glyph16& a, const Glyph16& b) {
  int d = 0;
  for (int r = 0; r < 16; ++r) d += std::popcount(static_cast<uint16_t>(a[r] ^ b[r]));
  return d;
}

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

Glyph16 andNotOf(const Glyph16& a, const Glyph16& b) {
  Glyph16 g{};
  for (int r = 0; r < 16; ++r) g[r] = static_cast<uint16_t>(a[r] & ~b[r]);
  return g;
}

bool isBlank(const Glyph16& g) {
  for (uint16_t row : g) if (row) return false;
  return true;
}

// g moved by (dx, dy) pixels; what leaves the cell is lost.
Glyph16 shifted(const Glyph16& g, int dx, int dy) {
  Glyph16 out{};
  for (int r = 0; r < 16; ++r) {
    const int from = r - dy;
    if (from < 0 || from > 15) continue;
    out[r] = static_cast<uint16_t>(dx >= 0 ? g[from] >> dx : g[from] << -dx);
  }
  return out;
}

// The 8-connected components of g, in the order of their first pixel.
std::vector<Glyph16> componentsOf(const Glyph16& g) {
  std::vector<Glyph16> out;
  Glyph16 left = g;
  for (int start = 0; start < 256; ++start) {
    if (!pixel(left, start)) continue;
    Glyph16 seed{};
    setPixel(seed, start);
    const Glyph16 component = componentsTouching(g, seed);
    left = andNotOf(left, component);
    out.push_back(component);
  }
  return out;
}

// The horizontal and vertical runs of two or more pixels in g.
std::vector<Glyph16> runsOf(const Glyph16& g) {
  std::vector<Glyph16> out;
  for (int r = 0; r < 16; ++r) {
    for (int x = 0; x < 16;) {
      if (!pixel(g, 16 * r + x)) { ++x; continue; }
      Glyph16 run{};
      int end = x;
      while (end < 16 && pixel(g, 16 * r + end)) setPixel(run, 16 * r + end++);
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

// How close a font composes Unifont's syllables.
struct Figures {
  int exact = 0, exactWithoutFinal = 0, withoutFinal = 0;
  int everydayExact = 0, everydayNear = 0, everydayWorst = 0, everydayWorstSyllable = 0;
  int uWithNieunWorst = 0;  // the 38 syllables of ㅜ or ㅠ with a final ㄴ
  int uWithNieunLegible = 0;  // of them, those that read as ㅜ or ㅠ
  std::vector<int> distance;
};

// ---- Legibility rules ----------------------------------------------------------
//
// Pixel distance alone would give ㅜ and ㅠ before a final ㄴ a doubled bar and
// a one-pixel stem (운 reads as 은, 눈 as 는): the final ㄴ shared by ㅗ ㅛ ㅜ ㅠ ㅡ
// would carry the row-8 bar ㅗ ㅛ ㅡ also draw. So the search keeps three rules:
// that final ㄴ inks nothing above kNieunTop (the rows of the vowel); the
// glyphs of ㅗ ㅛ ㅡ with a final draw their own bar; and every ㅜ or ㅠ with a
// final ㄴ, composed, shows a bar one row thick with at least kStemRows rows
// below it holding nothing but the stem (one pixel for ㅜ, two apart for ㅠ).

constexpr int kNieun = 4;           // final index of ㄴ
constexpr int kNieunTop = 11;       // the first row that final ㄴ may ink
constexpr int kBarRun = 11;         // a vowel bar: a row with a run this long
constexpr int kStemRows = 2;
constexpr int kU = 14, kYu = 18;    // vowel indices of ㅜ and ㅠ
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

// Whether a composed ㅜ (stems 1) or ㅠ (stems 2) reads as such: its lowest
// bar is one row thick, and the kStemRows rows below it hold the same stems
// and nothing else.
bool readsAsLowerVowel(const Glyph16& g, int stems) {
  int bar = -1;
  for (int r = 0; r < 16; ++r) if (longestRun(g[r]) >= kBarRun) bar = r;
  if (bar < 1 || bar + kStemRows > 15 || longestRun(g[bar - 1]) >= kBarRun) return false;
  const uint16_t stem = g[bar + 1];
  if (std::popcount(stem) != stems || (stem & (stem >> 1)) != 0) return false;
  for (int k = 2; k <= kStemRows; ++k) if (g[bar + k] != stem) return false;
  return true;
}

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

// The 2,350 syllables of KS X 1001 (EUC-KR B0A1..C8FE), marked by syllable
// number, through the C library's own EUC-KR conversion.
bool everydaySyllables(std::vector<bool>& everyday, std::string& error) {
  everyday.assign(kSyllables, false);
  iconv_t cd = iconv_open("UTF-32BE", "EUC-KR");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = "the C library has no EUC-KR conversion";
    return false;
  }
  int count = 0;
  for (int lead = 0xB0; lead <= 0xC8; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char out[4] = {};
      char* inPtr = in;
      char* outPtr = reinterpret_cast<char*>(out);
      size_t inLeft = 2, outLeft = 4;
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != 0) continue;
      const long code = (long{out[0]} << 24) | (long{out[1]} << 16) | (long{out[2]} << 8) | out[3];
      if (code >= 0xAC00 && code < 0xAC00 + kSyllables && !everyday[code - 0xAC00]) {
        everyday[code - 0xAC00] = true;
        ++count;
      }
    }
  }
  iconv_close(cd);
  if (count != 2350) {
    error = "the C library's EUC-KR conversion gives " + std::to_string(count) + " syllables, not 2,350";
    return false;
  }
  return true;
}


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

std::string utf8Of(int s) {
  const unsigned c = 0xAC00u + static_cast<unsigned>(s);
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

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
  out << "everyday syllables more than " << kNearLimit << " pixels off:";
  for (int s = 0; s < kSyllables; ++s) {
    if (everyday[s] && f.distance[s] > kNearLimit) out << ' ' << utf8Of(s) << f.distance[s];
  }
  out << '\n';
}

void appendGlyph(std::string& bytes, const Glyph16& g) {
  for (uint16_t row : g) {
    bytes += static_cast<char>(row >> 8);
    bytes += static_cast<char>(row & 0xFF);
  }
}

bool writeHangulFont(const std::string& path, const HangulFont& font) {
  std::string bytes;
  for (const auto& set : font.initials) for (const auto& g : set) appendGlyph(bytes, g);
  for (const auto& set : font.vowels) for (const auto& g : set) appendGlyph(bytes, g);
  for (const auto& set : font.finals) for (const auto& g : set) appendGlyph(bytes, g);
  return writeBytes(path, bytes);
}

void usage(std::ostream& out) {
  out << "usage: make-fonts [--unifont FILE] [--text-font FILE] [--english FILE] [--hangul FILE] [--report]\n"
         "Builds the program's bitmap fonts from GNU Unifont's hex file.\n"
         "  --unifont FILE    the hex font to read (default " << kDefaultUnifont << ")\n"
         "  --text-font FILE  write the platform's 8 x 16 text font as a C++ include\n"
         "  --english FILE    write ENGLISH.FNT (256 glyphs of 8 x 16, code page 437 order)\n"
         "  --hangul FILE     write HANGUL.FNT (360 letter glyphs of 16 x 16) and say how\n"
         "                    many syllables compose exactly as Unifont draws them\n"
         "  --report          print how close the Hangul font comes to Unifont's syllables:\n"
         "                    exact and within 4 pixels, the everyday KS X 1001 ones apart\n"
         "  --version         print the version\n"
         "  --help            show this text\n";
}

// The whole program; bad usage is thrown as cli::UsageError.
int start(int argc, char** argv) {
  std::string unifontPath = kDefaultUnifont, textFontPath, englishPath, hangulPath;
  bool report = false;
  cli::Arguments args(argc, argv);
  while (args.next()) {
    if (args.flag("--help", "-h")) {
      usage(std::cout);
      return 0;
    } else if (args.flag("--version")) {
      return cli::printVersion("make-fonts");
    } else if (args.flag("--report")) {
      report = true;
    } else if (auto v = args.value("--unifont")) {
      unifontPath = *v;
    } else if (auto v = args.value("--text-font")) {
      textFontPath = *v;
    } else if (auto v = args.value("--english")) {
      englishPath = *v;
    } else if (auto v = args.value("--hangul")) {
      hangulPath = *v;
    } else {
      args.unknown();
    }
  }
  if (textFontPath.empty() && englishPath.empty() && hangulPath.empty() && !report) {
    throw cli::UsageError("nothing to write");
  }
  Unifont font;
  std::string error;
  std::array<Glyph8, 256> glyphs{};
  if (!readUnifont(unifontPath, font, error) || !cp437Glyphs(font, glyphs, error)) {
    std::cerr << "make-fonts: " << error << "\n";
    return 1;
  }
  if (!textFontPath.empty() && !writeTextFont(textFontPath, glyphs)) return 1;
  if (!englishPath.empty()) {
    int moved = 0, cut = 0;
    std::string bytes;
    for (const auto& g : englishGlyphs(glyphs, moved, cut)) bytes.append(g.begin(), g.end());
    if (!writeBytes(englishPath, bytes)) return 1;
    std::cout << englishPath << ": " << moved + cut << " glyphs ink the rightmost column: " << moved
              << " moved one pixel left, " << cut << " full-width ones keep it\n";
  }
  if (!hangulPath.empty() || report) {
    text::createGlyphStores();
    text::fillCompositionTables(driver::kCompositionTableText);
    std::vector<Glyph16> source;
    std::vector<bool> everyday;
    if (!unifontSyllables(font, source, error) || !everydaySyllables(everyday, error)) {
      std::cerr << "make-fonts: " << error << "\n";
      return 1;
    }
    Refiner refiner(source, everyday, voteHangul(source, everyday));
    if (!refiner.legible()) {
      std::cerr << "make-fonts: the voted Hangul glyphs break a legibility rule (ㅜ or ㅠ before a final ㄴ)\n";
      return 1;
    }
    refiner.run();
    const HangulFont hangul = refiner.font();
    if (!hangulPath.empty() && !writeHangulFont(hangulPath, hangul)) return 1;
    const Figures figures = measure(hangul, source, everyday);
    if (report) {
      printFigures(std::cout, figures, everyday);
    } else {
      char buffer[200];
      std::snprintf(buffer, sizeof buffer, "%s: %d of %d syllables (%.1f%%) compose exactly as Unifont draws them\n",
                    hangulPath.c_str(), figures.exact, kSyllables, 100.0 * figures.exact / kSyllables);
      std::cout << buffer;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run("make-fonts", [&] { return start(argc, argv); });
}
