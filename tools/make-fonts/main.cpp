// make-fonts: builds the program's bitmap fonts from GNU Unifont's hex file.
//
//   make-fonts [--unifont FILE] [--text-font FILE] [--english FILE] [--hangul FILE]
//
// --text-font writes the platform's 8 x 16 text font as a C++ include, the
// glyphs as Unifont draws them.
// --english writes ENGLISH.FNT: the same 256 glyphs, each one that inks its
// rightmost column (which the single-byte drawing drops) moved one pixel
// left when its leftmost column is empty.
// --hangul writes HANGUL.FNT: the 360 letter glyphs (8 initial sets of 20,
// 4 vowel sets of 22, 4 final sets of 28) recovered from Unifont's 11,172
// precomposed 16 x 16 syllables, then reports on standard output how many
// syllables the composition tables rebuild exactly.
// Output is deterministic: the same hex file gives the same bytes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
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

bool writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return static_cast<bool>(file.flush());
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
  std::ofstream file(path, std::ios::binary);
  file << out.str();
  return static_cast<bool>(file.flush());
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


struct Recovery {
  HangulFont font;
  int exact = 0, exactWithoutFinal = 0, withoutFinal = 0;
};

bool recoverHangul(const Unifont& unifont, Recovery& out, std::string& error) {
  std::vector<Glyph16> source(kSyllables);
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
  HangulFont& font = out.font;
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
  for (int s = 0; s < kSyllables; ++s) {
    const Syllable y = syllableOf(s);
    const Sets sets = setsOf(y);
    if (sets.initial != 7 || (y.vowel >= 15 && y.vowel <= 17)) initialVoters[sets.initial][y.initial].push_back(s);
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

  for (int s = 0; s < kSyllables; ++s) {
    const Syllable y = syllableOf(s);
    const bool same = font.compose(y) == source[s];
    out.exact += same;
    if (y.final == 0) {
      ++out.withoutFinal;
      out.exactWithoutFinal += same;
    }
  }
  return true;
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
  out << "usage: make-fonts [--unifont FILE] [--text-font FILE] [--english FILE] [--hangul FILE]\n"
         "Builds the program's bitmap fonts from GNU Unifont's hex file.\n"
         "  --unifont FILE    the hex font to read (default " << kDefaultUnifont << ")\n"
         "  --text-font FILE  write the platform's 8 x 16 text font as a C++ include\n"
         "  --english FILE    write ENGLISH.FNT (256 glyphs of 8 x 16, code page 437 order)\n"
         "  --hangul FILE     write HANGUL.FNT (360 letter glyphs of 16 x 16) and report how\n"
         "                    many syllables compose exactly as Unifont draws them\n"
         "  --help            show this text\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string unifontPath = kDefaultUnifont, textFontPath, englishPath, hangulPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* target = nullptr;
    if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      return 0;
    } else if (arg == "--unifont") {
      target = &unifontPath;
    } else if (arg == "--text-font") {
      target = &textFontPath;
    } else if (arg == "--english") {
      target = &englishPath;
    } else if (arg == "--hangul") {
      target = &hangulPath;
    } else {
      std::cerr << "make-fonts: unknown argument '" << arg << "' (try --help)\n";
      return 2;
    }
    if (i + 1 >= argc) {
      std::cerr << "make-fonts: " << arg << " needs a file name\n";
      return 2;
    }
    *target = argv[++i];
  }
  if (textFontPath.empty() && englishPath.empty() && hangulPath.empty()) {
    std::cerr << "make-fonts: nothing to write (try --help)\n";
    return 2;
  }
  Unifont font;
  std::string error;
  std::array<Glyph8, 256> glyphs{};
  if (!readUnifont(unifontPath, font, error) || !cp437Glyphs(font, glyphs, error)) {
    std::cerr << "make-fonts: " << error << "\n";
    return 1;
  }
  const auto cannotWrite = [](const std::string& path) {
    std::cerr << "make-fonts: cannot write " << path << "\n";
    return 1;
  };
  if (!textFontPath.empty() && !writeTextFont(textFontPath, glyphs)) return cannotWrite(textFontPath);
  if (!englishPath.empty()) {
    int moved = 0, cut = 0;
    std::string bytes;
    for (const auto& g : englishGlyphs(glyphs, moved, cut)) bytes.append(g.begin(), g.end());
    if (!writeBytes(englishPath, bytes)) return cannotWrite(englishPath);
    std::cout << englishPath << ": " << moved + cut << " glyphs ink the rightmost column: " << moved
              << " moved one pixel left, " << cut << " full-width ones keep it\n";
  }
  if (!hangulPath.empty()) {
    text::createGlyphStores();
    text::fillCompositionTables(driver::kCompositionTableText);
    Recovery recovery;
    if (!recoverHangul(font, recovery, error)) {
      std::cerr << "make-fonts: " << error << "\n";
      return 1;
    }
    if (!writeHangulFont(hangulPath, recovery.font)) return cannotWrite(hangulPath);
    char buffer[200];
    std::snprintf(buffer, sizeof buffer,
                  "%s: %d of %d syllables (%.1f%%) compose exactly as Unifont draws them; "
                  "without a final %d of %d, with one %d of %d\n",
                  hangulPath.c_str(), recovery.exact, kSyllables, 100.0 * recovery.exact / kSyllables,
                  recovery.exactWithoutFinal, recovery.withoutFinal, recovery.exact - recovery.exactWithoutFinal,
                  kSyllables - recovery.withoutFinal);
    std::cout << buffer;
  }
  return 0;
}
