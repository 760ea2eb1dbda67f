// The bundled fonts as the program draws them, against the syllables GNU
// Unifont draws whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/cp437.h"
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

TEST_F(TextTest, BundledHangulFontComposesUnifontsSyllables) {
  if (!std::filesystem::exists(kUnifont)) GTEST_SKIP() << kUnifont << " is not installed";
  const std::filesystem::path data = std::filesystem::path(TALUKO_SOURCE_DIR) / "data";
  std::filesystem::copy_file(data / "HANGUL.FNT", "HANGUL.FNT");
  text::loadHangulFont("HANGUL.FNT");

  const auto unifont = unifontSyllables();
  ASSERT_EQ(unifont.size(), 11172u);
  int exact = 0, exactWithoutFinal = 0;
  for (const auto& [code, glyph] : unifont) {
    std::string utf8;
    platform::appendUtf8(utf8, code);
    int replaced = 0;
    platform::clearScreen();
    int16_t x = 0;
    text::drawText(x, 0, text::utf8ToJohab(utf8, replaced), 15, -1);
    const bool same = drawnCell() == glyph;
    exact += same;
    exactWithoutFinal += same && (code - 0xAC00) % 28 == 0;
  }
  EXPECT_EQ(exactWithoutFinal, 399);
  EXPECT_GE(exact, 8837);  // 79.1%: most of the rest put the initial before ㅘㅙㅚㅢ a row or two high
}

}  // namespace
