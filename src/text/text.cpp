// Bitmap text. The glyph stores hold the fonts as the drawing wants them:
// Hangul rows as 16-bit words (bit 15 leftmost), single-byte rows as bytes.
// A syllable is the OR of three letter glyphs whose variants (sets) the
// composition tables choose from the syllable's letters.
#include "text/text.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "platform/array.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/integer.h"
#include "platform/screen.h"

namespace text {
namespace {

// A table of rows x entries, both indexed from 0; outside raises
// "Subscript out of range" like every array of the program.
struct Table {
  int16_t rows = 0;
  int16_t entries = 0;
  platform::Array<int16_t> cells;

  Table() = default;
  Table(int16_t rowCount, int16_t entryCount)
      : rows(rowCount), entries(entryCount), cells(0, rowCount * entryCount - 1) {}
  int16_t& at(int row, int entry) {
    if (row < 0 || row >= rows || entry < 0 || entry >= entries) platform::raiseError(platform::kSubscriptOutOfRange);
    return cells[row * entries + entry];
  }
};

constexpr int kHangulFileBytes = 2 * (kHangulWords - 1) + 1;  // 11,521: the glyphs and the spare byte
constexpr int kEnglishWords = 4097;                           // only the first 4,097 bytes are used
constexpr int16_t kFontFile = 1;
constexpr int kSyllableBase = 0xAC00;
constexpr int kSyllableCount = 11172;

platform::Array<int16_t> hangulGlyphs;
platform::Array<int16_t> englishGlyphs;  // bytes, low byte of each word first
Table jamoIndexMap;
Table vowelSetByInitial;
Table setsByVowel;
int16_t decodedInitial = 0;
int16_t decodedVowel = 0;
int16_t decodedFinal = 0;

// The code of each letter index in each jamoIndexMap row (index 0: the fill
// code, just below the code of index 1).
std::array<std::array<int16_t, 32>, 3> letterCodes{};

void setEnglishByte(int index, uint8_t value) {
  int16_t& word = englishGlyphs[index / 2];
  const auto w = static_cast<uint16_t>(word);
  const int shift = 8 * (index % 2);
  word = static_cast<int16_t>((w & ~(0xFF << shift)) | (value << shift));
}

void buildLetterCodes() {
  for (int row = 0; row < 3; ++row) {
    letterCodes[row].fill(-1);
    for (int code = 31; code >= 0; --code) {
      const int16_t index = jamoIndexMap.at(row, code);
      if (index > 0 && index < 32) letterCodes[row][index] = static_cast<int16_t>(code);
    }
    letterCodes[row][0] = letterCodes[row][1] > 0 ? static_cast<int16_t>(letterCodes[row][1] - 1) : int16_t{-1};
  }
}

// What keeps `fileName` from being read as a font, found as the machine
// finds it; empty when nothing does, `size` then its size in bytes (64 bits:
// the machine's file length stops at 2 GiB).
std::string fontFileProblem(std::string_view fileName, int64_t& size) {
  const platform::FileCheck check = platform::checkFile(fileName);
  size = check.size;
  switch (check.trouble) {
    case platform::FileTrouble::kNone: return "";
    case platform::FileTrouble::kMissing: return "not found";
    case platform::FileTrouble::kDirectory: return "is a directory";
    case platform::FileTrouble::kNotRegular: return "is not a regular file";
    case platform::FileTrouble::kUnreadable: return "cannot be read: " + check.reason;
  }
  return "";
}

// Reads up to buffer.size() bytes of the font file, which holds `fontBytes`
// when whole. A font that is not there, or that cannot be read as one (not
// a regular file, not to be read, or shorter or longer than a font), reads as
// far as it goes and zeros past that, with a warning naming it and what is
// wrong; a file that is not there is not created.
void readFontFile(std::string_view fileName, size_t fontBytes, std::vector<uint8_t>& buffer) {
  platform::closeFile(kFontFile);
  int64_t length = 0;
  const std::string problem = fontFileProblem(fileName, length);
  if (!problem.empty()) {
    std::cerr << "warning: font file " << fileName << " " << problem << "; its glyphs stay blank\n";
    return;
  }
  platform::openFile(fileName, 'B', kFontFile);
  platform::readFileBlock(kFontFile, 1, buffer);
  platform::closeFile(kFontFile);
  if (length == 0) {
    std::cerr << "warning: font file " << fileName << " is empty; its glyphs stay blank\n";
  } else if (static_cast<uint64_t>(length) < fontBytes) {
    std::cerr << "warning: font file " << fileName << " is cut short: " << length << " bytes of a font's " << fontBytes
              << "; the glyphs past its end stay blank\n";
  } else if (static_cast<uint64_t>(length) > fontBytes) {
    std::cerr << "warning: font file " << fileName << " is longer than a font: " << length << " bytes of a font's "
              << fontBytes << "\n";
  }
}

}  // namespace

void createGlyphStores() {
  hangulGlyphs = platform::Array<int16_t>(0, kHangulWords - 1);
  englishGlyphs = platform::Array<int16_t>(0, kEnglishWords - 1);
  jamoIndexMap = Table(3, 32);
  vowelSetByInitial = Table(2, 20);
  setsByVowel = Table(3, 22);
  for (auto& row : letterCodes) row.fill(-1);
}

void fillCompositionTables(std::string_view tableText) {
  const std::vector<int16_t> numbers = platform::readNumbers(tableText, 3 * 32 + 2 * 20 + 3 * 22);
  size_t next = 0;
  for (Table* table : {&jamoIndexMap, &vowelSetByInitial, &setsByVowel}) {
    for (int row = 0; row < table->rows; ++row) {
      for (int entry = 0; entry < table->entries; ++entry) table->at(row, entry) = numbers[next++];
    }
  }
  buildLetterCodes();
}

void loadHangulFont(std::string_view fileName) {
  std::vector<uint8_t> buffer(kHangulFileBytes, 0);
  readFontFile(fileName, kHangulFileBytes - 1, buffer);
  for (int k = 0; k < kHangulWords - 1; ++k) {
    hangulGlyphs[k] = platform::wrap16(buffer[2 * k] * 256 + buffer[2 * k + 1]);
  }
  hangulGlyphs[kHangulWords - 1] = platform::wrap16(buffer[kHangulFileBytes - 1] * 256);
}

void loadEnglishFont(std::string_view fileName) {
  std::vector<uint8_t> buffer(kEnglishBytes, 0);
  readFontFile(fileName, kEnglishBytes - 1, buffer);
  for (int i = 0; i < kEnglishBytes; ++i) setEnglishByte(i, buffer[i]);
}

void decodeSyllable(std::string_view piece) {
  const auto lead = piece.empty() ? uint8_t{0} : static_cast<uint8_t>(piece.front());
  const auto trail = piece.empty() ? uint8_t{0} : static_cast<uint8_t>(piece.back());
  decodedInitial = static_cast<int16_t>((lead & 0x7C) >> 2);
  decodedVowel = static_cast<int16_t>((lead & 0x03) * 8 + ((trail & 0xE0) >> 5));
  decodedFinal = static_cast<int16_t>(trail & 0x1F);
}

void drawSyllable(int16_t& x, int16_t y, std::string_view piece, int16_t colour) {
  decodeSyllable(piece);
  const int16_t initialIndex = jamoIndexMap.at(0, decodedInitial);
  const int16_t vowelIndex = jamoIndexMap.at(1, decodedVowel);
  const int16_t finalIndex = jamoIndexMap.at(2, decodedFinal);
  const int16_t finalSet = setsByVowel.at(0, vowelIndex);
  const bool hasFinal = finalIndex != 0;
  const int16_t vowelSet = vowelSetByInitial.at(hasFinal ? 1 : 0, initialIndex);
  const int16_t initialSet = setsByVowel.at(hasFinal ? 2 : 1, vowelIndex);
  const int initialWord = 16 * (20 * initialSet + initialIndex);
  const int vowelWord = 16 * (kFirstVowelGlyph + 22 * vowelSet + vowelIndex);
  const int finalWord = 16 * (kFirstFinalGlyph + 28 * finalSet + finalIndex);
  for (int16_t r = 0; r < 16; ++r) {
    const auto row = static_cast<uint16_t>(hangulGlyphs[initialWord + r] | hangulGlyphs[vowelWord + r] |
                                           hangulGlyphs[finalWord + r]);
    const int16_t rowY = platform::add16(y, r);
    platform::drawLine(x, rowY, platform::add16(x, 15), rowY, colour, row);
  }
  x = platform::add16(x, 16);
}

void drawEnglishGlyph(int16_t& x, int16_t y, std::string_view piece, int16_t colour) {
  const auto c = piece.empty() ? uint8_t{0} : static_cast<uint8_t>(piece.front());
  for (int16_t r = 0; r < 16; ++r) {
    const auto mask = static_cast<uint16_t>(englishGlyphByte(16 * c + r) * 128);
    const int16_t rowY = platform::add16(y, r);
    platform::drawLine(x, rowY, platform::add16(x, 7), rowY, colour, mask);
  }
  x = platform::add16(x, 8);
}

void drawText(int16_t& x, int16_t y, std::string_view text, int16_t colour, int16_t background) {
  const int16_t length = platform::wrap16(static_cast<int64_t>(text.size()));
  if (background != -1) {
    platform::fillBox(x, y, platform::add16(x, platform::mul16(8, length)), platform::add16(y, 15), background);
  }
  size_t p = 0;
  while (p < text.size()) {
    if (static_cast<uint8_t>(text[p]) & 0x80) {
      drawSyllable(x, y, text.substr(p, 2), colour);
      p += 2;
    } else {
      drawEnglishGlyph(x, y, text.substr(p, 1), colour);
      p += 1;
    }
  }
}

std::string utf8ToJohab(std::string_view utf8, int& replaced) {
  replaced = 0;
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = platform::nextUtf8(utf8, pos);
    if (c >= kSyllableBase && c < kSyllableBase + kSyllableCount) {
      const int s = static_cast<int>(c) - kSyllableBase;
      const int16_t initial = letterCodes[0][s / 588 + 1];
      const int16_t vowel = letterCodes[1][s % 588 / 28 + 1];
      const int16_t final = letterCodes[2][s % 28];
      if (initial >= 0 && vowel >= 0 && final >= 0) {
        const int code = 0x8000 | initial << 10 | vowel << 5 | final;
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
        continue;
      }
    } else if (const auto byte = platform::unicodeToCp437(c); byte && c != 0xFFFD) {
      out += static_cast<char>(*byte);
      continue;
    }
    out += '?';
    ++replaced;
  }
  return out;
}

int16_t initialCode() { return decodedInitial; }
int16_t vowelCode() { return decodedVowel; }
int16_t finalCode() { return decodedFinal; }
int16_t hangulGlyphWord(int index) { return hangulGlyphs[index]; }
uint8_t englishGlyphByte(int index) {
  if (index < 0 || index >= kEnglishBytes) platform::raiseError(platform::kSubscriptOutOfRange);
  return static_cast<uint8_t>(static_cast<uint16_t>(englishGlyphs[index / 2]) >> (8 * (index % 2)));
}

int16_t compositionEntry(int table, int row, int entry) {
  Table* tables[] = {&jamoIndexMap, &vowelSetByInitial, &setsByVowel};
  if (table < 0 || table > 2) platform::raiseError(platform::kSubscriptOutOfRange);
  return tables[table]->at(row, entry);
}

}  // namespace text
