// The bundled fonts as the program draws them, against the syllables GNU
// Unifont draws whole.
#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <bit>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "text_fixture.h"

namespace {

using texttest::TextTest;

constexpr const char* kUnifont = "/usr/share/unifont/unifont.hex";

// Unifont's 16 x 16 syllables as 64 hex digits each.
std::map<char32_t, std::string> unifontSyllables() {
  std::map<char32_t, std::string> glyphs;
  std::ifstream in(kUnifont);
  std::string line;
  while (std::getline(in, line)) {
    const char32_t code = static_cast<char32_t>(std::stoul(line.substr(0, line.find(':')), nullptr, 16));
    if (code >= 0xAC00 && code <= 0xD7A3) glyphs[code] = line.substr(line.find(':') + 1, 64);
  }
  return glyphs;
}

// The drawn 16 x 16 cell at (0, 0), one word a row, bit 15 leftmost.
std::array<uint16_t, 16> drawnRows() {
  std::array<uint16_t, 16> rows{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (platform::getPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) != 0) rows[y] |= static_cast<uint16_t>(0x8000 >> x);
    }
  }
  return rows;
}

void drawSyllable(char32_t code) {
  std::string utf8;
  platform::appendUtf8(utf8, code);
  int replaced = 0;
  platform::clearScreen();
  int16_t x = 0;
  text::drawText(x, 0, text::utf8ToJohab(utf8, replaced), 15, -1);
}

// The drawn 16 x 16 cell at (0, 0) as 64 hex digits.
std::string drawnCell() {
  std::string hex;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; x += 4) {
      int digit = 0;
      for (int i = 0; i < 4; ++i) digit = digit * 2 + (platform::getPixel(static_cast<int16_t>(x + i), static_cast<int16_t>(y)) != 0);
      hex += "0123456789ABCDEF"[digit];
    }
  }
  return hex;
}

// How many pixels the bundled font's drawing of a syllable differs from Unifont's.
int pixelsOff(char32_t code, const std::string& unifontGlyph) {
  drawSyllable(code);
  const std::string drawn = drawnCell();
  int off = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    off += std::popcount(static_cast<unsigned>(digit(drawn[i]) ^ digit(unifontGlyph[i])));
  }
  return off;
}

// The 2,350 syllables of KS X 1001 (EUC-KR B0A1..C8FE), through glibc's conversion.
std::vector<char32_t> everydaySyllables() {
  std::vector<char32_t> out;
  iconv_t cd = iconv_open("UTF-32BE", "EUC-KR");
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  for (int lead = 0xB0; lead <= 0xC8; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char bytes[4] = {};
      char* inPtr = in;
      char* outPtr = reinterpret_cast<char*>(bytes);
      size_t inLeft = 2, outLeft = 4;
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
      out.push_back(static_cast<char32_t>(bytes[1] << 16 | bytes[2] << 8 | bytes[3]));
    }
  }
  iconv_close(cd);
  return out;
}

class BundledHangulTest : public TextTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kUnifont)) GTEST_SKIP() << kUnifont << " is not installed";
    const std::filesystem::path data = std::filesystem::path(TALUKO_SOURCE_DIR) / "data";
    std::filesystem::copy_file(data / "HANGUL.FNT", "HANGUL.FNT");
    text::loadHangulFont("HANGUL.FNT");
    unifont = unifontSyllables();
    ASSERT_EQ(unifont.size(), 11172u);
  }
  std::map<char32_t, std::string> unifont;
};

TEST_F(BundledHangulTest, AllSyllablesComposeAsUnifontDrawsThem) {
  int exact = 0, exactWithoutFinal = 0;
  for (const auto& [code, glyph] : unifont) {
    const bool same = pixelsOff(code, glyph) == 0;
    exact += same;
    exactWithoutFinal += same && (code - 0xAC00) % 28 == 0;
  }
  EXPECT_EQ(exactWithoutFinal, 399);
  EXPECT_GE(exact, 9149);  // 81.9%
}

TEST_F(BundledHangulTest, EverydaySyllablesComposeCloseToUnifont) {
  const std::vector<char32_t> everyday = everydaySyllables();
  ASSERT_EQ(everyday.size(), 2350u);
  int exact = 0, near = 0, worst = 0;
  for (char32_t code : everyday) {
    ASSERT_TRUE(code >= 0xAC00 && code <= 0xD7A3);
    const int off = pixelsOff(code, unifont.at(code));
    exact += off == 0;
    near += off <= 4;
    worst = std::max(worst, off);
  }
  EXPECT_GE(exact, 2061);  // 87.7%
  EXPECT_GE(near, 2131);   // 90.7% within 4 pixels
  EXPECT_LE(worst, 55);    // 휀: ㅞ with a final ㄴ, the initial raised
}

// Syllables of common words that once composed badly, with how far off each
// may be at most. ㅜ or ㅠ with a final ㄴ keeps the bar of ㅜ one row high:
// the vowel glyph is shared with every other final, which Unifont draws with
// the bar in row 7, and only ㄴ moves it to row 8; the final ㄴ draws no bar
// of its own, so the bar is one row thick and the stem two rows long.
TEST_F(BundledHangulTest, NamedSyllablesStayWithinTheirBounds) {
  const struct {
    const char* utf8;
    int mostOff;
  } cases[] = {
      {"분", 27}, {"문", 27}, {"운", 27}, {"준", 40}, {"순", 27}, {"눈", 27}, {"군", 28},
      {"온", 0},  {"은", 0},  {"는", 0},  {"된", 9},  {"왼", 36}, {"원", 24}, {"획", 15},
  };
  for (const auto& c : cases) {
    const std::string utf8 = c.utf8;
    const char32_t code = static_cast<char32_t>((utf8[0] & 0x0F) << 12 | (utf8[1] & 0x3F) << 6 | (utf8[2] & 0x3F));
    EXPECT_LE(pixelsOff(code, unifont.at(code)), c.mostOff) << c.utf8;
  }
}

// The longest run of lit pixels in a row.
int longestRun(uint16_t row) {
  int best = 0, run = 0;
  for (int x = 0; x < 16; ++x) {
    run = (row >> (15 - x)) & 1 ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// Every ㅜ or ㅠ with a final ㄴ (운 not 은, 눈 not 는) reads as that vowel: the
// vowel's bar, the lowest row with a run of 11 pixels or more, is one row
// thick, and the two rows below it hold the stem (one pixel for ㅜ, two apart
// for ㅠ) and nothing else.
TEST_F(BundledHangulTest, LowerVowelsBeforeAFinalNieunShowOneBarAndAStem) {
  int checked = 0;
  for (int initial = 0; initial < 19; ++initial) {
    for (const auto& [vowel, stems] : {std::pair{13, 1}, std::pair{17, 2}}) {
      const char32_t code = static_cast<char32_t>(0xAC00 + initial * 588 + vowel * 28 + 4);
      std::string name;
      platform::appendUtf8(name, code);
      drawSyllable(code);
      const std::array<uint16_t, 16> rows = drawnRows();
      int bar = -1;
      for (int r = 0; r < 16; ++r) {
        if (longestRun(rows[r]) >= 11) bar = r;
      }
      ++checked;
      ASSERT_TRUE(bar >= 1 && bar <= 13) << name << ": no bar";
      EXPECT_LT(longestRun(rows[bar - 1]), 11) << name << ": the bar is two rows thick";
      const uint16_t stem = rows[bar + 1];
      EXPECT_EQ(std::popcount(stem), stems) << name << ": row " << bar + 1 << " is not the stem alone";
      EXPECT_EQ(stem & (stem >> 1), 0) << name << ": the stem is more than a pixel wide";
      EXPECT_EQ(rows[bar + 2], stem) << name << ": the stem is shorter than two rows";
    }
  }
  EXPECT_EQ(checked, 38);
}

}  // namespace
