// The pixel rules of lines, fills and blocks, on small hand-checked cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the screen that is not 0.
Pixels inked() {
  Pixels out;
  for (int y = 0; y < platform::kScreenHeight; ++y)
    for (int x = 0; x < platform::kScreenWidth; ++x)
      if (platform::getPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) != 0) out.insert({x, y});
  return out;
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::setScreenMode(12); }
  testsupport::Machine machine;
};

struct LineCase {
  int x1, y1, x2, y2;
  uint16_t mask;
  Pixels expected;
};

TEST_F(VideoTest, LinesFollowThePixelRule) {
  const std::vector<LineCase> cases = {
      // shallow: y = floor((2 i ady + dx) / (2 dx))
      {0, 0, 4, 2, 0xFFFF, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      // the same line given from its other end
      {4, 2, 0, 0, 0xFFFF, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      // rising
      {0, 2, 4, 0, 0xFFFF, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
      // steep: x = floor((2 i dx + ady) / (2 ady))
      {0, 0, 1, 3, 0xFFFF, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      // a single pixel
      {7, 7, 7, 7, 0xFFFF, {{7, 7}}},
      // the mask starts at the end with the smaller x
      {4, 2, 0, 0, 0x8000, {{0, 0}}},
      // equal x keeps the given order: the first pixel is the first end
      {5, 3, 5, 0, 0x8000, {{5, 3}}},
      // the mask repeats every 16 pixels
      {0, 0, 16, 0, 0x8000, {{0, 0}, {16, 0}}},
      // pixels off screen use their mask bits: -2 takes bit 15, 0 takes bit 13
      {-2, 0, 3, 0, 0xA000, {{0, 0}}},
      // clipped at the right and bottom edges
      {638, 478, 641, 481, 0xFFFF, {{638, 478}, {639, 479}}},
  };
  for (const LineCase& c : cases) {
    platform::clearScreen();
    platform::drawLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
                       static_cast<int16_t>(c.y2), 9, c.mask);
    EXPECT_EQ(inked(), c.expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(VideoTest, ColoursAboveFifteenDrawFifteenAndNegativeDrawNothing) {
  platform::setPixel(1, 1, 99);
  platform::setPixel(2, 2, -1);
  platform::setPixel(-1, 0, 5);
  EXPECT_EQ(platform::getPixel(1, 1), 15);
  EXPECT_EQ(platform::getPixel(2, 2), 0);
  EXPECT_EQ(platform::getPixel(-1, 0), -1);
  EXPECT_EQ(platform::getPixel(0, 480), -1);
}

TEST_F(VideoTest, FillBoxIncludesBothCornersAndClips) {
  platform::fillBox(3, 2, 1, 1, 4);
  EXPECT_EQ(inked(), (Pixels{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
  platform::clearScreen();
  platform::fillBox(630, 470, 701, 600, 4);
  EXPECT_EQ(inked().size(), 10u * 10u);
}

// A closed outline of attribute 1 from (0, 0) to (10, 10).
void outline() {
  platform::drawLine(0, 0, 10, 0, 1);
  platform::drawLine(10, 0, 10, 10, 1);
  platform::drawLine(10, 10, 0, 10, 1);
  platform::drawLine(0, 10, 0, 0, 1);
}

int countOf(int colour) {
  int n = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) n += platform::getPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) == colour;
  return n;
}

TEST_F(VideoTest, FloodFillPaintsInsideTheBorder) {
  outline();
  platform::floodFill(5, 5, 7, 1);
  EXPECT_EQ(countOf(7), 81);
  EXPECT_EQ(platform::getPixel(11, 5), 0);
}

TEST_F(VideoTest, FloodFillSeedIsRoundedHalfToEvenAndIgnoredOnBorderOrOffScreen) {
  outline();
  platform::floodFill(0.5, 5, 7, 1);  // rounds to column 0, the border
  platform::floodFill(-1, 5, 7, 1);
  platform::floodFill(5, 480, 7, 1);
  EXPECT_EQ(countOf(7), 0);
  platform::floodFill(1.5, 5, 7, 1);  // rounds to column 2, inside
  EXPECT_EQ(countOf(7), 81);
}

TEST_F(VideoTest, ARunAlreadyInThePaintSpreadsNoFurther) {
  outline();
  platform::drawLine(1, 5, 9, 5, 7);  // row 5 inside the outline already holds the paint
  platform::floodFill(5, 2, 7, 1);
  EXPECT_EQ(countOf(7), 4 * 9 + 9);   // rows 1..4 and row 5; rows 6..9 not reached
  EXPECT_EQ(platform::getPixel(5, 7), 0);

  // The seed's own run spreads even when nothing in it changes.
  platform::floodFill(5, 5, 7, 1);
  EXPECT_EQ(countOf(7), 81);
}

TEST_F(VideoTest, FillingWithTheBorderColourCoversTheScreen) {
  platform::drawLine(0, 100, 639, 100, 5);
  platform::floodFill(0, 0, 3, 3);
  EXPECT_EQ(platform::getPixel(639, 479), 3);
  EXPECT_EQ(platform::getPixel(320, 100), 3);
}

TEST_F(VideoTest, BlockLayoutHoldsFourPlaneRowsPerPixelRow) {
  // 10 x 2 pixels: 4 + 2 * 4 * 2 = 20 bytes.
  EXPECT_EQ(platform::blockBytes(10, 2), 20u);
  platform::setPixel(100, 50, 0b0101);  // planes 0 and 2
  platform::setPixel(109, 51, 0b1000);  // plane 3, the last pixel of the row
  std::vector<int16_t> block(10, -1);
  platform::captureBlock(100, 50, 109, 51, block, 0);
  const std::vector<int16_t> expected = {
      10, 2,
      0x0080, 0x0000, 0x0080, 0x0000,  // row 0: planes 0 and 2 hold the leftmost bit
      0x0000, 0x0000, 0x0000, 0x4000,  // row 1: plane 3 holds pixel 9 (bit 6 of its second byte)
  };
  EXPECT_EQ(std::vector<int16_t>(block.begin(), block.begin() + 10), expected);
}

TEST_F(VideoTest, BlocksRoundTripAtOddPositionsWithEachAction) {
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 3; ++y) platform::setPixel(static_cast<int16_t>(3 + x), static_cast<int16_t>(5 + y), static_cast<int16_t>((x + y * 9) % 16));
  std::vector<int16_t> block(platform::blockBytes(9, 3) / 2 + 1);
  platform::captureBlock(3, 5, 11, 7, block, 0);

  platform::putBlock(301, 201, block, 0, platform::PutAction::copy);
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(platform::getPixel(static_cast<int16_t>(301 + x), static_cast<int16_t>(201 + y)), (x + y * 9) % 16);

  platform::putBlock(301, 201, block, 0, platform::PutAction::xorWith);
  EXPECT_EQ(platform::getPixel(305, 202), 0);
  platform::putBlock(301, 201, block, 0, platform::PutAction::inverseCopy);
  EXPECT_EQ(platform::getPixel(301, 201), 15);
  EXPECT_EQ(platform::getPixel(309, 201), 15 - 8);
}

TEST_F(VideoTest, BlockErrors) {
  std::vector<int16_t> small(3);
  EXPECT_EQ(testsupport::errorOf([&] { platform::captureBlock(0, 0, 9, 1, small, 0); }), "Illegal function call");

  // A capture that leaves the screen reads the missing pixels as 0.
  platform::fillBox(630, 470, 639, 479, 15);
  std::vector<int16_t> block(platform::blockBytes(20, 20) / 2);
  platform::captureBlock(630, 470, 649, 489, block, 0);
  platform::clearScreen();
  platform::putBlock(0, 0, block, 0, platform::PutAction::copy);
  EXPECT_EQ(platform::getPixel(9, 9), 15);
  EXPECT_EQ(platform::getPixel(10, 10), 0);

  EXPECT_EQ(testsupport::errorOf([&] { platform::putBlock(621, 0, block, 0, platform::PutAction::copy); }),
            "Illegal function call");
  // A block whose size words claim more data than its array holds.
  std::vector<int16_t> damaged = {64, 64, 0, 0};
  EXPECT_EQ(testsupport::errorOf([&] { platform::putBlock(0, 0, damaged, 0, platform::PutAction::copy); }),
            "Illegal function call");
}

TEST_F(VideoTest, AnOutlineOfMoreThanFourCornersIsAnError) {
  const std::vector<platform::ScreenPoint> corners = {{0, 0}, {9, 0}, {9, 9}, {5, 12}, {0, 9}};
  EXPECT_EQ(testsupport::errorOf([&] { platform::drawOutline(corners, 2); }), "Illegal function call");
  EXPECT_EQ(platform::getPixel(5, 0), 0);
}

TEST_F(VideoTest, DisplayStartChoosesTheFirstRowShown) {
  platform::setPixel(3, 100, 6);
  platform::portOut(0x3D4, 0x0C);
  platform::portOut(0x3D5, (100 * 80) >> 8);
  platform::portOut(0x3D4, 0x0D);
  platform::portOut(0x3D5, (100 * 80) & 0xFF);
  EXPECT_EQ(platform::displayStart(), 8000);
  const platform::Frame frame = platform::currentFrame();
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(frame.pixels[3], 6);
}

TEST_F(VideoTest, ModeSetClearsAndLoadsStandardColoursOnlyWhenTheModeChanges) {
  platform::setPixel(1, 1, 4);
  platform::setPaletteEntry(3, 63 + 256 * 1 + 65536 * 2);
  platform::setScreenMode(12);  // the current mode: nothing changes
  EXPECT_EQ(platform::getPixel(1, 1), 4);
  EXPECT_EQ(platform::dacEntry(3).red, 63);
  platform::setScreenMode(0);
  platform::setScreenMode(12);
  EXPECT_EQ(platform::getPixel(1, 1), 0);
  const platform::DacColour c = platform::dacEntry(3);
  EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue}), (std::vector<int>{0, 42, 42}));
}

// A clear skips memory that nothing wrote since the last clear, and writes
// only the screen's rows; after any kind of write, on the screen or past its
// edges, a mode change and a reset must still leave all 512 KiB zero.
TEST_F(VideoTest, AClearAfterAnyKindOfWriteLeavesAllOfVideoMemoryZero) {
  const auto zeros = [] {
    const uint8_t* memory = platform::internal::videoMemory();
    return std::all_of(memory, memory + platform::internal::kVideoPixels, [](uint8_t b) { return b == 0; });
  };
  const std::vector<int16_t> block = {8, 1, 0x00FF, 0x0000, 0x0000, 0x0000};  // 8 pixels of attribute 1
  const platform::ScreenPoint corners[] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};
  const std::vector<std::pair<std::string, std::function<void()>>> writes = {
      {"setPixel", [] { platform::setPixel(639, 479, 9); }},
      {"drawLine", [] { platform::drawLine(0, 0, 30, 20, 4); }},
      {"lines past the screen's edges",
       [] {
         platform::drawLine(-50, 470, 700, 900, 4);
         platform::drawLine(600, -30, 100, 600, 4, 0xAAAA);
       }},
      {"drawOutline", [&] { platform::drawOutline(corners, 5); }},
      {"redrawOutline",
       [&] {
         platform::drawOutline(corners, 0);  // writes zeros only
         platform::redrawOutline(7);
       }},
      {"fillBox", [] { platform::fillBox(600, 400, 700, 600, 2); }},
      {"floodFill", [] { platform::floodFill(5, 5, 6, 15); }},
      {"putBlock", [&] { platform::putBlock(100, 100, block, 0, platform::PutAction::copy); }},
      {"printText", [] { platform::printText("X", false); }},
      {"text scrolled at the last row",
       [] {
         platform::locateCursor(30, 1);
         platform::printText("XX", true);
       }},
      {"a pixel in the text mode",
       [] {
         platform::setScreenMode(0);
         platform::setPixel(3, 3, 4);
       }},
  };
  const std::vector<std::pair<std::string, std::function<void()>>> clears = {
      {"a mode change",
       [] {
         platform::setScreenMode(0);
         platform::setScreenMode(12);
       }},
      {"a reset", [] { platform::resetMachine(); }},
  };
  for (const auto& [write, draw] : writes) {
    for (const auto& [clear, doClear] : clears) {
      SCOPED_TRACE(write + ", then " + clear);
      platform::resetMachine();
      platform::setScreenMode(12);
      ASSERT_TRUE(zeros());
      platform::setPaletteEntry(3, 63);  // a change of the display that writes no video memory
      draw();
      ASSERT_FALSE(zeros());
      doClear();
      EXPECT_TRUE(zeros());
    }
  }
}

TEST_F(VideoTest, TextInTheGraphicsModePaintsWholeCellsAndScrolls) {
  platform::fillBox(0, 0, 639, 479, 2);
  platform::setTextColor(15);
  platform::locateCursor(1, 1);
  platform::printText(" ", false);  // a printed blank erases its cell to the background
  EXPECT_EQ(platform::getPixel(0, 0), 0);
  EXPECT_EQ(platform::getPixel(7, 15), 0);
  EXPECT_EQ(platform::getPixel(8, 0), 2);
  platform::locateCursor(30, 1);
  platform::printText("X", true);  // passing the last row scrolls up one text row
  EXPECT_EQ(platform::textLines()[28], "X");
}

TEST_F(VideoTest, EveryCharacterInTheGraphicsModePaintsItsGlyphInItsColours) {
  const std::pair<int, int> colours[] = {{15, 0}, {0, 15}, {9, 6}, {5, 5}};
  for (const auto& [fg, bg] : colours) {
    platform::setTextColor(static_cast<int16_t>(fg), static_cast<int16_t>(bg));
    for (int c = 0; c < 256; ++c) {
      const int row = c / 80, column = c % 80;
      platform::locateCursor(static_cast<int16_t>(row + 1), static_cast<int16_t>(column + 1));
      platform::printText(std::string(1, static_cast<char>(c)), false);
      const uint8_t* glyph = platform::internal::textGlyph(static_cast<uint8_t>(c));
      for (int r = 0; r < 16; ++r) {
        for (int b = 0; b < 8; ++b) {
          const int expected = (glyph[r] & (0x80 >> b)) ? fg : bg;
          ASSERT_EQ(platform::getPixel(static_cast<int16_t>(column * 8 + b), static_cast<int16_t>(row * 16 + r)),
                    expected)
              << "character " << c << ", row " << r << ", pixel " << b << ", colours " << fg << " on " << bg;
        }
      }
    }
  }
}

}  // namespace
