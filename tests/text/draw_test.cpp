/*
 * Checks how Johab bytes become pixels: splitting a code into three fields, choosing a glyph for
 * each, laying the glyphs over each other and advancing x along a string. The drawing tests load
 * made-up fonts through the text module's loaders, so the lit pixels tell which glyphs and bits
 * took part. The drawing calls move the caller's x past what they drew. The decoded fields stay
 * readable after a draw, which the last test relies on.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text_fixture.h"

namespace {

using texttest::TextTest;

constexpr int kInk = 7;

// The two bytes form one 16-bit code with five bits a field below the top bit: 8861h is 1 00010
// 00011 00001, so 2, 3 and 1. The single byte C5h is read as C5C5h, 1 10001 01110 00101, so 17, 14
// and 5.
TEST_F(TextTest, DecodeSplitsTheCodeIntoItsFields) {
  struct Case {
    std::string piece;
    int initial, vowel, final;
  } cases[] = {
      {"\x88\x61", 2, 3, 1},
      {"\x88\x62", 2, 3, 2},
      {"\xFF\xFF", 31, 31, 31},
      {"\xC5", 17, 14, 5},  // one byte: lead and trail at once
  };
  for (const Case& c : cases) {
    text::decodeSyllable(c.piece);
    EXPECT_EQ(text::initialCode(), c.initial) << testing::PrintToString(c.piece);
    EXPECT_EQ(text::vowelCode(), c.vowel) << testing::PrintToString(c.piece);
    EXPECT_EQ(text::finalCode(), c.final) << testing::PrintToString(c.piece);
  }
}

// Which glyphs a syllable combines: with one glyph at a time inked, the cell
// is inked exactly for those.
TEST_F(TextTest, SyllableCombinesTheGlyphsItsSetsName) {
  // A glyph number is the start of its group, plus set times set size, plus index: initials start
  // at 0 with 20 a set, vowels at 160 with 22 a set, finals at 248. The second case therefore
  // expects 101, 205 and 249.
  struct Case {
    std::string piece;
    std::set<int> glyphs;
  } cases[] = {
      // indices 1, 1, 0; sets 0, 0, 0
      {"\x88\x61", {1, 160 + 1, 248 + 0}},
      // indices 1, 1, 1; initial set 5, vowel set 2, final set 0
      {"\x88\x62", {20 * 5 + 1, 160 + 22 * 2 + 1, 248 + 1}},
  };
  for (const Case& c : cases) {
    std::set<int> inked;
    for (int g = 0; g < 360; ++g) {
      // Glyph g alone has its leftmost column lit, so the pixel at (0, 0) tells whether g takes
      // part.
      loadHangul([g](int glyph) { return glyph == g ? uint16_t{0x8000} : uint16_t{0}; });
      platform::clearScreen();
      int16_t x = 0;
      text::drawSyllable(x, 0, c.piece, kInk);
      if (platform::getPixel(0, 0) == kInk) inked.insert(g);
    }
    EXPECT_EQ(inked, c.glyphs) << testing::PrintToString(c.piece);
  }
}

TEST_F(TextTest, SyllableRowsAreSixteenPixelMasks) {
  // Glyph 161 lights only the two edge pixels that glyph 1 lights too. The full row shows that
  // overlapping bits stay lit, where an exclusive or would clear the edges.
  loadHangul([](int g) { return g == 1 ? uint16_t{0xFFFF} : g == 161 ? uint16_t{0x8001} : uint16_t{0}; });
  int16_t x = 100;
  text::drawSyllable(x, 40, "\x88\x61", kInk);
  EXPECT_EQ(x, 116);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(pixels(99, 40 + r, 18, kInk), ".################.") << "row " << r;

  platform::clearScreen();
  // A syllable without any ink still takes its 16 columns.
  loadHangul([](int) { return uint16_t{0}; });
  x = 100;
  text::drawSyllable(x, 40, "\x88\x61", kInk);
  EXPECT_EQ(x, 116);
  EXPECT_EQ(inkedPixels(), 0);
}

TEST_F(TextTest, SingleByteGlyphSitsOnePixelRightAndDropsBitZero) {
  std::string font(4096, '\0');
  // Glyph 41h starts at byte 1040, one byte a row. Bit 7 lands at x + 1, so 80h lights column 201,
  // FFh lights 201 to 207 and 01h lights nothing: 1 + 7 are the 8 pixels counted at the end.
  font[16 * 0x41 + 0] = '\x80';
  font[16 * 0x41 + 1] = '\xFF';
  font[16 * 0x41 + 2] = '\x01';
  machine.writeFile("ENGLISH.FNT", font);
  text::loadEnglishFont("ENGLISH.FNT");
  int16_t x = 200;
  text::drawEnglishGlyph(x, 60, "A", kInk);
  EXPECT_EQ(x, 208);
  EXPECT_EQ(pixels(199, 60, 10, kInk), "..#.......");
  EXPECT_EQ(pixels(199, 61, 10, kInk), "..#######.");
  EXPECT_EQ(pixels(199, 62, 10, kInk), "..........");
  EXPECT_EQ(inkedPixels(), 8);
}

class DrawTextTest : public TextTest {
 protected:
  DrawTextTest() {
    // Every syllable a solid 16 x 16 block; 'A' and 'B' solid 7-pixel rows.
    loadHangul([](int) { return uint16_t{0xFFFF}; });
    std::string font(4096, '\0');
    for (int r = 0; r < 16; ++r) font[16 * 'A' + r] = font[16 * 'B' + r] = '\xFF';
    machine.writeFile("ENGLISH.FNT", font);
    text::loadEnglishFont("ENGLISH.FNT");
  }
};

TEST_F(DrawTextTest, CellsAdvanceByTheirWidths) {
  // A background of -1 draws no box. Otherwise the box runs from x to x + advance inclusive, so
  // the empty text still marks column 300, and the 24-pixel text shows it at 300 and 324.
  const int blank = 0, box = 2;
  struct Case {
    std::string text;
    int background;
    int advance;
    std::string row;  // pixels x - 1 .. x + 25 of every row
  } cases[] = {
      {"", -1, 0, "..........................."},
      {"", 5, 0, ".x........................."},
      {"AB", -1, 16, "..#######.#######.........."},
      {"A\xB0\xA1", -1, 24, "..#######################.."},
      {"A\xB0\xA1", box, 24, ".x#######################x."},
      {"A\xC5", -1, 24, "..#######################.."},  // a lone lead byte at the end
      {"\x90\x41", -1, 16, ".################.........."},  // 41h is the trail, not an 'A'
  };
  for (const Case& c : cases) {
    platform::clearScreen();
    int16_t x = 300;
    text::drawText(x, 100, c.text, kInk, static_cast<int16_t>(c.background));
    EXPECT_EQ(x, 300 + c.advance) << testing::PrintToString(c.text);
    // Rows -1 and 16 lie just outside the cell and must stay blank, with or without a box.
    for (int r = -1; r <= 16; ++r) {
      std::string expected = c.row;
      if (r < 0 || r > 15) expected.assign(c.row.size(), '.');
      std::string seen;
      for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        const int p = platform::getPixel(static_cast<int16_t>(299 + i), static_cast<int16_t>(100 + r));
        // Any colour that is neither ink nor blank counts as the box, so its exact attribute is
        // not checked.
        seen += p == kInk ? '#' : p == blank ? '.' : 'x';
      }
      EXPECT_EQ(seen, expected) << testing::PrintToString(c.text) << " row " << r;
    }
  }
}

TEST_F(DrawTextTest, LoneLeadByteIsItsOwnTrail) {
  int16_t x = 0;
  text::drawText(x, 0, "A\xC5", kInk, -1);
  EXPECT_EQ(text::initialCode(), 17);
  EXPECT_EQ(text::vowelCode(), 14);
  EXPECT_EQ(text::finalCode(), 5);
}

}  // namespace
