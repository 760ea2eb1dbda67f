// The read stage (unifont.h).
#include "unifont.h"

#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "fileio/input_file.h"
#include "platform/cp437.h"

namespace fontmaker {
namespace {

// "CODE:" and 64 hex digits, with room for a long code.
constexpr size_t kLongestLine = 80;

// Returns -1 for a character that is no hex digit. readUnifont tests every bitmap digit for this
// before it combines them, so the arithmetic there never sees -1.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Eight digits fill 32 bits exactly, so the length check is what keeps value from overflowing. On
// a bad digit value is left holding the digits before it.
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


}  // namespace

bool readUnifont(const std::string& path, Unifont& font, std::string& error) {
  // Read as a stream, a line at a time; only the glyphs used are kept (the
  // basic plane's narrow ones, the Hangul syllables' wide ones), so memory
  // stays small whatever the file holds.
  fileio::InputFile in;
  if (!in.open(path)) {
    error = in.error();
    return false;
  }
  std::string line;
  int lineNumber = 0;
  while (in.readLine(kLongestLine, line)) {
    ++lineNumber;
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
      // A code outside the kept range still had to pass the checks above; it is then dropped
      // without an error. A repeated code replaces the earlier glyph.
      if (code <= 0xFFFF) font.narrow[code] = g;
    } else {
      Glyph16 g{};
      for (int r = 0; r < 16; ++r) {
        uint16_t w = 0;
        for (int k = 0; k < 4; ++k) w = static_cast<uint16_t>(w * 16 + hexDigit(bits[4 * r + k]));
        g[r] = w;
      }
      if (code >= 0xAC00 && code <= 0xD7A3) font.wide[code] = g;
    }
  }
  // The loop also ends when reading fails, so the error text is what tells a failure from the end
  // of the file.
  if (!in.error().empty()) {
    error = in.error() + " (not a Unifont hex line)";
    return false;
  }
  return true;
}


// Stops at the first byte without a narrow glyph, leaving the later entries of glyphs as the
// caller had them.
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


std::array<Glyph8, 256> englishGlyphs(const std::array<Glyph8, 256>& glyphs, int& moved, int& cut) {
  std::array<Glyph8, 256> out = glyphs;
  moved = cut = 0;
  for (auto& g : out) {
    uint8_t any = 0;
    for (uint8_t row : g) any = static_cast<uint8_t>(any | row);
    // any holds each column inked in some row. Rows 01h and 41h give 41h: bit 7 is free, so they
    // shift to 02h and 82h without loss. With 81h the shift would drop bit 7, so that glyph is
    // counted in cut and left alone.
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

bool unifontSyllables(const Unifont& unifont, std::vector<Glyph16>& source, std::string& error) {
  source.assign(kSyllables, Glyph16{});
  for (int s = 0; s < kSyllables; ++s) {
    // The range readUnifont keeps, U+AC00 to U+D7A3, is exactly kSyllables codes, so a single gap
    // in the file fails here.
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

bool everydaySyllables(std::vector<bool>& everyday, std::string& error) {
  everyday.assign(kSyllables, false);
  iconv_t cd = iconv_open("UTF-32BE", "EUC-KR");
  // iconv_open reports failure as -1 cast to its handle type, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = "the C library has no EUC-KR conversion";
    return false;
  }
  int count = 0;
  // 25 lead bytes times 94 trail bytes make 2,350 pairs, so every pair must yield its own syllable
  // for the count below to hold.
  for (int lead = 0xB0; lead <= 0xC8; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char out[4] = {};
      char* inPtr = in;
      char* outPtr = reinterpret_cast<char*>(out);
      size_t inLeft = 2, outLeft = 4;
      // A pair counts only if it fills all four output bytes, one UTF-32 code. A failed pair is
      // skipped here and shows up as a short count.
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != 0) continue;
      const long code = (long{out[0]} << 24) | (long{out[1]} << 16) | (long{out[2]} << 8) | out[3];
      // Testing the flag first counts a syllable once, so a duplicate cannot hide a missing one.
      if (code >= 0xAC00 && code < 0xAC00 + kSyllables && !everyday[code - 0xAC00]) {
        everyday[code - 0xAC00] = true;
        ++count;
      }
    }
  }
  iconv_close(cd);
  // printFigures divides by a fixed 2350, so its percentages rely on this exact count.
  if (count != 2350) {
    error = "the C library's EUC-KR conversion gives " + std::to_string(count) + " syllables, not 2,350";
    return false;
  }
  return true;
}

}  // namespace fontmaker
