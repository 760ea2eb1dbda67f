// Lines, outlines, blocks and flood fills on random scenes against the plain,
// pixel-by-pixel statements of their rules in drawing_reference.h.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/drawing_reference.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace {

using drawing_reference::kHeight;
using drawing_reference::kWidth;
using drawing_reference::referenceFill;
using drawing_reference::referenceLine;
using drawing_reference::Screen;
using drawing_reference::screenNow;

class DrawingProperty : public ::testing::Test {
 protected:
  void SetUp() override { platform::setScreenMode(12); }
  testsupport::Machine machine;
  std::mt19937 random{20240611};
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
};

TEST_F(DrawingProperty, LinesFollowTheRuleOnRandomLinesMasksAndClipping) {
  for (int round = 0; round < 400; ++round) {
    platform::clearScreen();
    Screen expected(static_cast<size_t>(kWidth) * kHeight, 0);
    // Short lines near a corner of the screen, as outlines are, some long.
    const bool farCorner = round % 2 == 1;
    const int reach = round % 10 == 0 ? 900 : 12;
    for (int line = 0; line < 6; ++line) {
      int x1 = between(-reach / 2, reach), y1 = between(-reach / 2, reach);
      int x2 = x1 + between(-reach, reach), y2 = y1 + between(-reach, reach);
      if (farCorner) x1 = kWidth - x1, x2 = kWidth - x2, y1 = kHeight - y1, y2 = kHeight - y2;
      const uint16_t mask = line % 3 == 0 ? static_cast<uint16_t>(between(0, 0xFFFF)) : 0xFFFF;
      const auto colour = static_cast<uint8_t>(between(1, 15));
      platform::drawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                         static_cast<int16_t>(y2), colour, mask);
      referenceLine(expected, x1, y1, x2, y2, colour, mask);
    }
    ASSERT_EQ(screenNow(), expected) << "round " << round;
  }
}

// Outlines of up to four corners, some off the screen, drawn once and then
// again in another colour after other drawing: the same pixels as their lines.
TEST_F(DrawingProperty, OutlinesAreTheirLinesAndRedrawnOutlinesTheSamePixels) {
  for (int round = 0; round < 300; ++round) {
    platform::clearScreen();
    Screen expected(static_cast<size_t>(kWidth) * kHeight, 0);
    const int reach = round % 10 == 0 ? 900 : 14;
    const bool farCorner = round % 2 == 1;
    std::vector<platform::ScreenPoint> corners(static_cast<size_t>(between(0, 4)));
    const int x0 = between(-reach / 2, reach), y0 = between(-reach / 2, reach);
    for (platform::ScreenPoint& p : corners) {
      int x = x0 + between(-reach, reach), y = y0 + between(-reach, reach);
      if (farCorner) x = kWidth - x, y = kHeight - y;
      p = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    }
    // Corners that repeat: lines of one pixel, or an outline that is one line.
    if (round % 4 == 0 && corners.size() >= 2) corners[static_cast<size_t>(between(1, 100)) % corners.size()] = corners[0];
    if (round % 12 == 0) corners.assign(corners.size(), corners.empty() ? platform::ScreenPoint{} : corners[0]);
    auto referenceOutline = [&](int colour) {
      if (colour < 0) return;
      for (size_t i = 0; i < corners.size(); ++i) {
        const platform::ScreenPoint a = corners[i], b = corners[(i + 1) % corners.size()];
        referenceLine(expected, a.x, a.y, b.x, b.y, static_cast<uint8_t>(std::min(colour, 15)), 0xFFFF);
      }
    };
    // A negative colour draws nothing, and the redraw must still find the pixels.
    const int first = round % 9 == 0 ? -1 : between(1, 15);
    platform::drawOutline(corners, static_cast<int16_t>(first));
    referenceOutline(first);
    ASSERT_EQ(screenNow(), expected) << "round " << round << ", first outline";
    platform::fillBox(0, 0, 20, 20, 2);
    platform::drawLine(kWidth - 30, kHeight - 1, kWidth - 1, kHeight - 25, 3);
    for (int y = 0; y <= 20; ++y) {
      for (int x = 0; x <= 20; ++x) expected[static_cast<size_t>(y) * kWidth + x] = 2;
    }
    referenceLine(expected, kWidth - 30, kHeight - 1, kWidth - 1, kHeight - 25, 3, 0xFFFF);
    const int again = round % 13 == 0 ? -1 : between(1, 20);
    platform::redrawOutline(static_cast<int16_t>(again));
    referenceOutline(again);
    ASSERT_EQ(screenNow(), expected) << "round " << round << ", redrawn in " << again;
  }
}

// Blocks of random sizes and bytes put with each action over random pixels,
// against the layout read one bit at a time.
TEST_F(DrawingProperty, PutBlocksFollowTheLayoutForEveryAction) {
  const platform::PutAction actions[] = {platform::PutAction::copy, platform::PutAction::inverseCopy,
                                         platform::PutAction::andWith, platform::PutAction::orWith,
                                         platform::PutAction::xorWith};
  for (int round = 0; round < 200; ++round) {
    const int width = between(1, 40), height = between(1, 5);
    const int x = between(0, kWidth - width), y = between(0, kHeight - height);
    const size_t start = static_cast<size_t>(between(0, 3));
    std::vector<int16_t> block(start + platform::blockBytes(width, height) / 2 + 1);
    for (int16_t& word : block) word = static_cast<int16_t>(between(-32768, 32767));
    block[start] = static_cast<int16_t>(width);
    block[start + 1] = static_cast<int16_t>(height);
    for (int py = y; py < y + height; ++py) {
      for (int px = std::max(0, x - 1); px <= std::min(kWidth - 1, x + width); ++px) {
        platform::setPixel(static_cast<int16_t>(px), static_cast<int16_t>(py), static_cast<int16_t>(between(0, 15)));
      }
    }
    Screen expected = screenNow();
    const platform::PutAction action = actions[round % 5];
    const size_t planeRow = static_cast<size_t>((width + 7) / 8);
    auto byteAt = [&](size_t k) {
      const auto word = static_cast<uint16_t>(block[start + k / 2]);
      return k % 2 == 0 ? word & 0xFF : word >> 8;
    };
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        int pixel = 0;
        for (int plane = 0; plane < 4; ++plane) {
          const size_t k = 4 + (static_cast<size_t>(row) * 4 + static_cast<size_t>(plane)) * planeRow + column / 8;
          pixel |= ((byteAt(k) >> (7 - column % 8)) & 1) << plane;
        }
        uint8_t& target = expected[static_cast<size_t>(y + row) * kWidth + x + column];
        switch (action) {
          case platform::PutAction::copy: target = static_cast<uint8_t>(pixel); break;
          case platform::PutAction::inverseCopy: target = static_cast<uint8_t>(15 - pixel); break;
          case platform::PutAction::andWith: target = static_cast<uint8_t>(target & pixel); break;
          case platform::PutAction::orWith: target = static_cast<uint8_t>(target | pixel); break;
          case platform::PutAction::xorWith: target = static_cast<uint8_t>(target ^ pixel); break;
        }
      }
    }
    platform::putBlock(static_cast<int16_t>(x), static_cast<int16_t>(y), block, start, action);
    ASSERT_EQ(screenNow(), expected) << "round " << round << ": " << width << " x " << height << " at " << x << ","
                                     << y;
  }
}

// Scenes of border lines, runs already in the paint and scattered pixels,
// in a box at a corner of the screen that a border frame closes most times.
TEST_F(DrawingProperty, FloodFillsMatchTheRuleOnRandomScenes) {
  for (int round = 0; round < 300; ++round) {
    platform::clearScreen();
    const int paint = between(0, 3);
    const int border = round % 7 == 0 ? paint : (round % 11 == 0 ? -1 : between(0, 3));
    const bool farCorner = round % 2 == 1;
    const int width = between(4, 60), height = between(3, 40);
    auto place = [&](int x, int y) {
      return farCorner ? std::pair{kWidth - 1 - x, kHeight - 1 - y} : std::pair{x, y};
    };
    auto line = [&](int x1, int y1, int x2, int y2, int colour) {
      auto [ax, ay] = place(x1, y1);
      auto [bx, by] = place(x2, y2);
      platform::drawLine(static_cast<int16_t>(ax), static_cast<int16_t>(ay), static_cast<int16_t>(bx),
                         static_cast<int16_t>(by), static_cast<int16_t>(colour), 0xFFFF);
    };
    if (round % 5 != 0 && border >= 0) {
      line(width, 0, width, height, border);
      line(0, height, width, height, border);
    }
    for (int n = between(0, 8); n > 0; --n) {
      line(between(0, width), between(0, height), between(0, width), between(0, height), border >= 0 ? border : 2);
    }
    for (int n = between(0, 6); n > 0; --n) {
      const int y = between(0, height), x = between(0, width);
      line(x, y, x + between(0, width), y, paint);
    }
    for (int n = between(0, 40); n > 0; --n) {
      auto [x, y] = place(between(0, width), between(0, height));
      platform::setPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(between(0, 4)));
    }
    auto [sx, sy] = place(between(0, width), between(0, height));
    Screen expected = screenNow();
    referenceFill(expected, sx, sy, paint, border);
    platform::floodFill(sx, sy, static_cast<int16_t>(paint), static_cast<int16_t>(border));
    ASSERT_EQ(screenNow(), expected) << "round " << round << ": seed " << sx << "," << sy << " paint " << paint
                                     << " border " << border;
  }
}

// A fill in the border attribute over a screen just set to one attribute
// (with at most text in other attributes since) covers it whole; once
// anything else has been drawn since, the fill finds its region by the rule
// again.
TEST_F(DrawingProperty, BorderColouredFillsAfterAWholeScreenSetFollowTheRule) {
  struct Case {
    const char* what;
    int text;   // the colour of a line of text printed after the clear, or -1 for none
    int pixel;  // drawn after that at (5, 5), or -1 for none
    int paint;  // and the border
    int seedX, seedY;
  };
  const Case cases[] = {
      {"a cleared screen", -1, -1, 3, 0, 0},
      {"a cleared screen, the seed at the far corner", -1, -1, 15, kWidth - 1, kHeight - 1},
      {"a pixel of the paint drawn since", -1, 3, 3, 0, 0},
      {"a pixel of another attribute drawn since", -1, 7, 3, 0, 0},
      {"a seed on the cleared screen's own attribute", -1, -1, 0, 10, 10},
      {"text in another attribute printed since", 15, -1, 3, 0, 0},
      {"text in the paint printed since", 3, -1, 3, 0, 0},
      {"text in another attribute, then a pixel of the paint", 15, 3, 3, 0, 0},
  };
  for (const Case& c : cases) {
    for (const bool twice : {false, true}) {
      platform::clearScreen();
      if (c.text >= 0) {
        platform::setTextColor(static_cast<int16_t>(c.text));
        platform::locateCursor(1, 1);
        platform::printText("NOW SORTING", true);
      }
      if (c.pixel >= 0) platform::setPixel(5, 5, static_cast<int16_t>(c.pixel));
      // A second fill at once meets the screen the first one set whole.
      Screen expected = screenNow();
      referenceFill(expected, c.seedX, c.seedY, c.paint, c.paint);
      platform::floodFill(c.seedX, c.seedY, static_cast<int16_t>(c.paint), static_cast<int16_t>(c.paint));
      if (twice) {
        referenceFill(expected, c.seedX, c.seedY, 2, 2);
        platform::floodFill(c.seedX, c.seedY, 2, 2);
      }
      ASSERT_EQ(screenNow(), expected) << c.what << (twice ? ", filled again" : "");
    }
  }
}

}  // namespace
