// The picture at the size it is shown: converted a rectangle at a time as
// frames change, it holds what the frame converted whole holds, at a whole
// multiple and averaged, with the pointer over it; the rectangle it returns
// holds every pixel that changed.
#include "host/kit/scaled.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using host::PixelRect;
using host::ScaledPicture;
using host::ScaledSize;

constexpr int kWidth = 64, kHeight = 48;

// Sixteen different opaque words, so a pixel converted with the wrong attribute shows up. For i =
// 3: red 48, green 255 - 48 = 207, blue 15, which gives 0xFF30CF0F.
std::array<uint32_t, 16> words() {
  std::array<uint32_t, 16> w{};
  for (uint32_t i = 0; i < 16; ++i) w[i] = 0xFF000000u | (i * 16) << 16 | (255 - i * 16) << 8 | i * 5;
  return w;
}

// The same table as separate bytes, for changedArea; the casts cut off the higher bits. Taken from
// words() so that the two tables cannot drift apart.
std::array<platform::Rgb, 16> colours() {
  std::array<platform::Rgb, 16> c{};
  const auto w = words();
  for (size_t i = 0; i < 16; ++i) {
    c[i] = {static_cast<uint8_t>(w[i] >> 16), static_cast<uint8_t>(w[i] >> 8), static_cast<uint8_t>(w[i])};
  }
  return c;
}

// Slanted bands of all 16 attributes: at x = 10, y = 5 it is 3 + 2 = 5. Pixels are pushed row by
// row, so one lies at y * kWidth + x, as the tests below index them.
platform::Frame stripes() {
  platform::Frame f;
  f.width = kWidth;
  f.height = kHeight;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) f.pixels.push_back(static_cast<uint8_t>((x / 3 + y / 2) % 16));
  return f;
}

// The frame converted whole, from nothing.
std::vector<uint32_t> whole(const platform::Frame& frame, ScaledSize size, const std::optional<host::PointerTip>& tip,
                            const std::array<uint32_t, 16>& table = words()) {
  // A new picture has nothing left from earlier updates, and the rows and columns passed cover the
  // whole frame, so this is the reference for the updates in parts.
  ScaledPicture fresh;
  fresh.update(frame, table, tip, size, {{0, frame.height}}, {0, frame.width});
  return fresh.pixels();
}

TEST(ScaledPicture, ARectangleAtATimeHoldsWhatTheWholeFrameHolds) {
  // With the last field false the size is the frame's times the third field, so 3x gives 192 x
  // 144. With it true the first two fields are the size itself.
  const std::vector<std::pair<std::string, ScaledSize>> sizes = {
      {"1x", {0, 0, 1, false}},     {"3x", {0, 0, 3, false}},      {"sharp up", {107, 81, 1, true}},
      {"sharp down", {50, 37, 1, true}}, {"sharp odd", {128, 97, 2, true}},
  };
  for (const auto& [name, size] : sizes) {
    // The seed is fixed and no draw depends on the size, so each size meets the same blocks and
    // pointers, and a failing round can be repeated.
    std::mt19937 random(7);
    ScaledPicture picture;
    platform::Frame shown = stripes();
    picture.update(shown, words(), std::nullopt, size, {{0, kHeight}}, {0, kWidth});
    for (int round = 0; round < 40; ++round) {
      platform::Frame next = shown;
      // A block of new attributes somewhere, some rounds none.
      const int x = static_cast<int>(random() % kWidth), y = static_cast<int>(random() % kHeight);
      const int w = 1 + static_cast<int>(random() % 12), h = 1 + static_cast<int>(random() % 9);
      // Blocks are cut at the frame's edge: x = 60 with w = 12 changes columns 60 to 63 only.
      for (int j = y; j < std::min(y + h, kHeight); ++j)
        for (int i = x; i < std::min(x + w, kWidth); ++i)
          if (round % 5 != 0) next.pixels[static_cast<size_t>(j) * kWidth + i] = static_cast<uint8_t>(random() % 16);
      // The pointer is there in rounds 3, 10, 17 and so on, and gone in the round after.
      // changedArea is not told of it, so update itself must draw it and restore what it covered.
      // In round 10 the frame stays the same and only the pointer changes.
      const std::optional<host::PointerTip> tip =
          round % 7 == 3 ? std::optional<host::PointerTip>{{static_cast<int>(random() % kWidth), static_cast<int>(random() % 480)}}
                         : std::nullopt;
      const host::ChangedArea changed = host::changedArea(shown, colours(), next, colours());
      // A copy, because update changes the picture in place.
      const std::vector<uint32_t> before = picture.pixels();
      const PixelRect rect = picture.update(next, words(), tip, size, changed.rows, changed.columns);
      ASSERT_EQ(picture.pixels(), whole(next, size, tip)) << name << ", round " << round;
      // Every pixel that changed lies in the rectangle returned.
      for (int j = 0; j < picture.height(); ++j) {
        for (int i = 0; i < picture.width(); ++i) {
          const size_t at = static_cast<size_t>(j) * static_cast<size_t>(picture.width()) + static_cast<size_t>(i);
          // The right and bottom edges are exclusive. The check goes one way only: the rectangle
          // may also hold pixels that did not change.
          const bool inside = i >= rect.x && i < rect.x + rect.width && j >= rect.y && j < rect.y + rect.height;
          ASSERT_TRUE(inside || before[at] == picture.pixels()[at]) << name << ", round " << round << " at " << i << ", " << j;
        }
      }
      shown = next;
    }
  }
}

// Each call passes no rows and no columns, so whatever is converted comes from what the picture
// remembers of its last update. The second call, with nothing new, returns an empty rectangle.
TEST(ScaledPicture, NewColoursOrANewSizeConvertEverything) {
  ScaledPicture picture;
  const platform::Frame frame = stripes();
  const ScaledSize sharp{100, 75, 1, true};
  EXPECT_EQ(picture.update(frame, words(), std::nullopt, sharp, {}, {0, 0}), (PixelRect{0, 0, 100, 75}));
  EXPECT_TRUE(picture.update(frame, words(), std::nullopt, sharp, {}, {0, 0}).empty());
  auto other = words();
  // One changed entry is enough for the whole picture to be returned, not just the pixels that use
  // it.
  other[3] = 0xFF123456u;
  EXPECT_EQ(picture.update(frame, other, std::nullopt, sharp, {}, {0, 0}), (PixelRect{0, 0, 100, 75}));
  EXPECT_EQ(picture.update(frame, other, std::nullopt, {0, 0, 2, false}, {}, {0, 0}),
            (PixelRect{0, 0, 2 * kWidth, 2 * kHeight}));
  // The same arguments again would convert nothing, so the full rectangle that follows is due to
  // invalidate() alone.
  picture.invalidate();
  EXPECT_EQ(picture.update(frame, other, std::nullopt, {0, 0, 2, false}, {}, {0, 0}),
            (PixelRect{0, 0, 2 * kWidth, 2 * kHeight}));
  // The reference needs the changed table too, as whole() takes words() by default.
  EXPECT_EQ(picture.pixels(), whole(frame, {0, 0, 2, false}, std::nullopt, other));
}

}  // namespace
