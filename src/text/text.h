// Bitmap text: the glyph stores, the font loaders, the composition tables and
// the drawing of Hangul syllables, single-byte glyphs and mixed-script strings.
//
// Callers may rely on this: createGlyphStores and fillCompositionTables run
// once before anything else; the fonts are then loaded once; drawing changes
// only the screen, the caller's x and the three decoded fields. A byte with
// its top bit set starts a two-byte Johab syllable; every other byte is a
// single-byte glyph. A syllable cell is 16 x 16 pixels, a single-byte cell
// 8 x 16, and each glyph row is one styled line, so only inked pixels change.
// Nothing is checked: any bytes draw something, and a missing font file only
// leaves its glyphs blank (with one warning on standard error per load).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Word count of hangulGlyphs: 360 glyphs of 16 rows and one spare word.
inline constexpr int kHangulWords = 5761;
// Byte count of englishGlyphs that the loader fills: 256 glyphs of 16 rows
// and one spare byte.
inline constexpr int kEnglishBytes = 4097;
// First glyph of the vowel group and of the final group in hangulGlyphs.
inline constexpr int kFirstVowelGlyph = 160;
inline constexpr int kFirstFinalGlyph = 248;

// Creates hangulGlyphs and englishGlyphs (blank) and the composition tables.
void createGlyphStores();
// Fills jamoIndexMap, vowelSetByInitial and setsByVowel from the 202 numbers
// of the table text, row by row.
void fillCompositionTables(std::string_view tableText);

// Fill hangulGlyphs / englishGlyphs from a font file on file number 1 (closed
// first and left closed). A short file leaves the rest blank; a longer one
// is read only as far as the store reaches.
void loadHangulFont(std::string_view fileName);
void loadEnglishFont(std::string_view fileName);

// Sets initialCode, vowelCode and finalCode from the first byte (lead) and
// the last byte (trail) of a one- or two-byte piece.
void decodeSyllable(std::string_view piece);

// Draws the syllable of piece with its top-left pixel at (x, y); x += 16.
void drawSyllable(int16_t& x, int16_t y, std::string_view piece, int16_t colour);
// Draws the single-byte glyph of piece's first byte one pixel right of
// (x, y), its rightmost column dropped; x += 8.
void drawEnglishGlyph(int16_t& x, int16_t y, std::string_view piece, int16_t colour);
// Draws text from (x, y), over a box one column wider than the text in
// `background` unless it is -1; x ends past the text.
void drawText(int16_t& x, int16_t y, std::string_view text, int16_t colour, int16_t background);

// The byte string drawText draws for a UTF-8 text: each Hangul syllable
// U+AC00..U+D7A3 as its two-byte Johab code (the inverse of jamoIndexMap, so
// the tables must be filled), each other character that code page 437 holds
// as its byte. A byte of 80h or more is drawn by drawText as the lead byte of
// a syllable, as the demo did. A character code page 437 lacks becomes "?";
// `replaced` is set to how many did.
std::string utf8ToJohab(std::string_view utf8, int& replaced);

// ---- What tests and tools read -----------------------------------------------

int16_t initialCode();
int16_t vowelCode();
int16_t finalCode();
int16_t hangulGlyphWord(int index);  // 0..5760
uint8_t englishGlyphByte(int index);  // 0..4096
// table 0: jamoIndexMap, 1: vowelSetByInitial, 2: setsByVowel.
int16_t compositionEntry(int table, int row, int entry);

}  // namespace text
