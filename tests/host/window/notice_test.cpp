// The notice over the picture: the text as lines, the letters in the text
// mode's own font, and the notice drawn over the picture and gone again
// with the picture as it was (SDL's software renderer into a surface of its
// own, as the window's output keeps what it holds).
#include "host/window/notice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/window/picture.h"
#include "platform/display.h"

namespace {

using host::NoticeImage;
using host::PictureSpot;

TEST(NoticeLines, BreakAtBlanksCutLongWordsAndKeepTheTextsLines) {
  struct Case {
    const char* text;
    int columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"saved screenshots/taluko-0001.png", 76, {"saved screenshots/taluko-0001.png"}},
      {"Bad file mode: DORAVIN.SPR is damaged", 16, {"Bad file mode:", "DORAVIN.SPR is", "damaged"}},
      {"one  two", 3, {"one", "two"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"first\nsecond line", 40, {"first", "second line"}},
      {"", 10, {}},
      // Characters code page 437 lacks, as the nearest it has, else '?'.
      {"\u25CF 3 s \u25B6\u25C0 \u00E9 \u4E00", 40, {"\x07 3 s \x10\x11 \x82 ?"}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::noticeLines(c.text, c.columns), c.lines) << c.text;
}

TEST(NoticeScale, GrowsWithThePictureByWholeMultiples) {
  const std::pair<int, int> cases[] = {{400, 1}, {480, 1}, {600, 1}, {767, 1}, {768, 2}, {1080, 2}, {1200, 3}};
  for (const auto& [height, scale] : cases) EXPECT_EQ(host::noticeScale(height), scale) << height;
  // A line always fits the picture, and never grows past the longest.
  EXPECT_EQ(host::noticeColumns(640, 1), 76);
  EXPECT_LE(host::noticeColumns(1024, 2) * host::kNoticeGlyphWidth * 2, 1024);
  EXPECT_EQ(host::noticeColumns(4000, 1), host::kNoticeLongestLine);
}

TEST(DrawNotice, TheLettersAreTheTextFontsGlyphsAtTheScale) {
  for (const int scale : {1, 2, 3}) {
    const NoticeImage plain = host::drawNotice({"Ag", "x"}, scale, false);
    const NoticeImage error = host::drawNotice({"Ag", "x"}, scale, true);
    ASSERT_EQ(plain.width, (2 * 7 + 2 * 8) * scale);
    ASSERT_EQ(plain.height, (2 * 4 + 2 * 16) * scale);
    auto pixel = [&](const NoticeImage& image, int x, int y) {
      return image.argb[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
    };
    EXPECT_NE(pixel(plain, 0, 0), pixel(plain, scale * 2, scale * 2)) << "a border";
    EXPECT_NE(pixel(plain, scale * 2, scale * 2), pixel(error, scale * 2, scale * 2)) << "an error's own panel";
    // 'g' is the second glyph of the first line: white exactly where its
    // bits are, every font pixel a block of scale x scale.
    const std::array<uint8_t, 16> glyph = platform::textFontGlyph('g');
    int lit = 0;
    for (int y = 0; y < 16 * scale; ++y) {
      for (int x = 0; x < 8 * scale; ++x) {
        const bool on = (glyph[static_cast<size_t>(y / scale)] & (0x80 >> (x / scale))) != 0;
        const uint32_t p = pixel(plain, (7 + 8) * scale + x, 4 * scale + y);
        EXPECT_EQ(p == 0xFFFFFFFFu, on) << scale << ": " << x << ", " << y;
        lit += on;
      }
    }
    EXPECT_GT(lit, 0);
    for (const uint32_t p : plain.argb) ASSERT_EQ(p >> 24, 0xFFu) << "opaque";
  }
  EXPECT_TRUE(host::drawNotice({}, 1, false).argb.empty());
}

// Over the picture where noticeSpot says, the drawn notice pixel for pixel;
// gone again when it says nothing, the picture redrawn as it was.
TEST(NoticeOverlay, IsDrawnOverThePictureAndGoesWithThePictureLeftAsItWas) {
  constexpr int kWidth = 800, kHeight = 600;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  platform::Frame frame{640, 480, std::vector<uint8_t>(640 * 480)};
  for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<uint8_t>((i / 640 / 5 + i % 640 / 9) % 16);
  std::array<platform::Rgb, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 16), 40, static_cast<uint8_t>(255 - i * 16)};
  const PictureSpot spot{0, 0, kWidth, kHeight, 2, true};
  auto output = [&] {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch);
      for (int x = 0; x < kWidth; ++x) pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = row[x] | 0xFF000000u;
    }
    return pixels;
  };
  {
    host::Picture picture;
    host::NoticeOverlay notice;
    picture.show(renderer, frame, colours, std::nullopt, spot, {{0, 480}});
    const std::vector<uint32_t> bare = output();

    const std::string text = "saved screenshots/taluko-0001.png";
    EXPECT_TRUE(notice.say(text, false));
    EXPECT_FALSE(notice.say(text, false));
    picture.redraw(renderer);
    notice.draw(renderer, spot);
    const std::vector<uint32_t> over = output();
    const int scale = host::noticeScale(kHeight);
    const NoticeImage image = host::drawNotice(host::noticeLines(text, host::noticeColumns(kWidth, scale)), scale, false);
    const host::NoticeSpot at = host::noticeSpot(spot, image.width, image.height, scale);
    ASSERT_GE(at.x, 0);
    ASSERT_LE(at.y + image.height, kHeight);
    size_t differ = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = x >= at.x && x < at.x + image.width && y >= at.y && y < at.y + image.height;
        const size_t i = static_cast<size_t>(y) * kWidth + static_cast<size_t>(x);
        const uint32_t expected = inside ? image.argb[static_cast<size_t>(y - at.y) * static_cast<size_t>(image.width) + static_cast<size_t>(x - at.x)] : bare[i];
        differ += over[i] != expected;
      }
    }
    EXPECT_EQ(differ, 0u);

    // A frame that changes a few rows leaves the notice whole over it.
    frame.pixels[200 * 640 + 3] ^= 1;
    picture.show(renderer, frame, colours, std::nullopt, spot, {{200, 1}});
    notice.draw(renderer, spot);
    const std::vector<uint32_t> again = output();
    EXPECT_EQ(again[static_cast<size_t>(at.y + 2) * kWidth + static_cast<size_t>(at.x + 2)],
              over[static_cast<size_t>(at.y + 2) * kWidth + static_cast<size_t>(at.x + 2)]);
    frame.pixels[200 * 640 + 3] ^= 1;
    picture.show(renderer, frame, colours, std::nullopt, spot, {{200, 1}});

    EXPECT_TRUE(notice.say("", false));
    picture.redraw(renderer);
    notice.draw(renderer, spot);
    EXPECT_EQ(output(), bare);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace
