/*
 * Checks that screen rectangles survive the trip through block files, and that bad files, sizes
 * and positions end in the expected error. saveBlockFile writes a 7-byte header, the block and
 * four more bytes; showBlockFile reads such a file back and combines it with the screen. The
 * helpers build the same byte layout by hand, so files can be compared exactly or damaged on
 * purpose. The fixture gives the machine a temporary folder and graphics mode 12 before a test
 * draws. File number 1 is shared by the loads, so tests close it before going on to the next case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/platform.h"
#include "sprite/sprite.h"
#include "support/machine.h"

namespace {

using testsupport::errorOf;

// A memory-image file: tag, segment, offset, the length field, then data.
std::string memoryImage(const std::string& data, int lengthField = -1) {
  // A negative lengthField means the true size of the data; a value of 0 or more is written as
  // given, so a test can make the header disagree with what follows.
  const auto length = static_cast<uint16_t>(lengthField < 0 ? data.size() : static_cast<size_t>(lengthField));
  std::string image = "\xFD";
  // The count is passed because the string is made of zero bytes, and a plain literal would end at
  // the first one. Tag, four zeros and length make the 7 header bytes.
  image += std::string("\0\0\0\0", 4);
  image += static_cast<char>(length & 0xFF);
  image += static_cast<char>(length >> 8);
  return image + data;
}

// A block's bytes: width and height words, then the plane rows.
std::string blockData(int width, int height, const std::string& planeRows) {
  std::string data;
  // Both words are stored low byte first, whatever the byte order of the computer running the
  // test.
  for (int word : {width, height}) {
    data += static_cast<char>(word & 0xFF);
    data += static_cast<char>(word >> 8);
  }
  return data + planeRows;
}

// Reads a word stored low byte first. The casts to uint8_t matter where char is signed: a byte
// such as 0x88 would otherwise extend its sign and spoil the high half. The caller must leave two
// bytes from offset on.
int16_t wordAt(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

// A picture where every pixel differs from its neighbours in some plane.
int16_t patternColour(int column, int row) { return static_cast<int16_t>((column * 7 + row * 3 + 1) % 16); }

class BlockTest : public ::testing::Test {
 protected:
  // The temporary folder comes first, so that the files the tests save and load by bare name stay
  // out of the source tree.
  void SetUp() override {
    machine.useTempDir();
    platform::setScreenMode(12);
  }
  // Here width and height are pixel counts, unlike the arguments of saveBlockFile, which are one
  // less than the count. Callers therefore add 1 to match the saved rectangle.
  void paintPattern(int x, int y, int width, int height) {
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        platform::setPixel(static_cast<int16_t>(x + column), static_cast<int16_t>(y + row), patternColour(column, row));
  }
  void fillScreen(int16_t colour) { platform::fillBox(0, 0, 639, 479, colour); }

  testsupport::Machine machine;
};

TEST_F(BlockTest, SaveThenShowRoundTripsAtOddPositions) {
  struct Case {
    int16_t width;  // the rectangle is width + 1 pixels wide
    int bytesPerPlaneRow;
    int16_t fromX, toX;
  };
  // Widths 7, 8 and 9 stand for 8, 9 and 10 pixels, on both sides of the step from one byte to two
  // per plane row. The columns mix multiples of 8 with others, and 630 puts the last of 10 pixels
  // on column 639.
  const Case cases[] = {{7, 1, 3, 1}, {8, 2, 3, 13}, {9, 2, 8, 101}, {7, 1, 16, 333}, {8, 2, 1, 7}, {9, 2, 5, 630}};
  const int16_t height = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + " from " + std::to_string(c.fromX));
    fillScreen(0);
    paintPattern(c.fromX, 10, c.width + 1, height + 1);
    sprite::saveBlockFile(c.fromX, 10, c.width, height, "BLOCK.SPR");

    const std::string file = machine.readFile("BLOCK.SPR");
    // Size words plus four plane rows for each pixel row. Five rows at one byte per plane row give
    // 4 + 5 * 4 * 1 = 84 bytes, so the file is 7 + 84 + 4 = 95.
    const int blockSize = 4 + (height + 1) * 4 * c.bytesPerPlaneRow;
    ASSERT_EQ(file.size(), 7u + blockSize + 4);
    EXPECT_EQ(static_cast<uint8_t>(file[0]), 0xFD);
    EXPECT_EQ(wordAt(file, 5), blockSize + 4);
    EXPECT_EQ(wordAt(file, 7), c.width + 1);
    EXPECT_EQ(wordAt(file, 9), height + 1);

    // A background other than 0 lets the check see both a block pixel left unpainted and a
    // surrounding pixel wrongly cleared.
    fillScreen(6);
    sprite::showBlockFile(c.toX, 200, "BLOCK.SPR", 1);
    // Runs one pixel beyond the block on all sides, where colour 6 must remain.
    for (int row = -1; row <= height + 1; ++row) {
      for (int column = -1; column <= c.width + 1; ++column) {
        bool inside = row >= 0 && row <= height && column >= 0 && column <= c.width;
        int16_t x = static_cast<int16_t>(c.toX + column);
        // With toX 630 and width 9 the outer column is 640, which is off the screen and has no
        // colour to compare.
        if (x >= 640) continue;
        EXPECT_EQ(platform::getPixel(x, static_cast<int16_t>(200 + row)), inside ? patternColour(column, row) : 6)
            << "at " << column << "," << row;
      }
    }
  }
}

TEST_F(BlockTest, OnePixelRectangleMakesANineteenByteFile) {
  platform::setPixel(5, 5, 9);
  sprite::saveBlockFile(5, 5, 0, 0, "ONE.SPR");
  const std::string file = machine.readFile("ONE.SPR");
  // Colour 9 is binary 1001, so planes 0 and 3 hold the leftmost bit (0x80) and planes 1 and 2
  // hold zero. The size is 7 for the header, 8 for the block and 4 zero bytes.
  EXPECT_EQ(file, memoryImage(blockData(1, 1, std::string("\x80\x00\x00\x80", 4)) + std::string(4, '\0')));
}

TEST_F(BlockTest, CaptureLeavingTheScreenReadsZero) {
  fillScreen(11);
  // The rectangle covers columns 636 to 643 and rows 478 to 481. Only columns up to 639 and rows
  // up to 479 exist, which leaves 4 by 2 real pixels in the top left corner of the block.
  sprite::saveBlockFile(636, 478, 7, 3, "EDGE.SPR");
  fillScreen(5);
  sprite::showBlockFile(100, 100, "EDGE.SPR", 1);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 8; ++column)
      EXPECT_EQ(platform::getPixel(static_cast<int16_t>(100 + column), static_cast<int16_t>(100 + row)),
                column < 4 && row < 2 ? 11 : 0)
          << column << "," << row;
}

TEST_F(BlockTest, ActionsCombineBitwiseWithTheScreen) {
  // Block colour 6 over screen colour 10.
  platform::fillBox(0, 0, 3, 3, 6);
  // Arguments of 3 save 4 by 4 pixels, so shown at 101 the block ends at 104, and 100 and 105 must
  // stay untouched.
  sprite::saveBlockFile(0, 0, 3, 3, "SIX.SPR");
  struct Case {
    int16_t action;
    int16_t expected;
  };
  // Action 2 inverts the block: 15 - 6 = 9. Actions 3, 4 and 5 give 2, 14 and 12. Numbers outside
  // 1 to 5 draw nothing, so the screen keeps its 10.
  const Case cases[] = {{1, 6}, {2, 9}, {3, 6 & 10}, {4, 6 | 10}, {5, 6 ^ 10}, {0, 10}, {6, 10}, {-1, 10}};
  for (const Case& c : cases) {
    platform::fillBox(100, 100, 120, 120, 10);
    sprite::showBlockFile(101, 101, "SIX.SPR", c.action);
    EXPECT_EQ(platform::getPixel(101, 101), c.expected) << "action " << c.action;
    EXPECT_EQ(platform::getPixel(104, 104), c.expected) << "action " << c.action;
    EXPECT_EQ(platform::getPixel(105, 104), 10) << "action " << c.action;
    EXPECT_EQ(platform::getPixel(100, 101), 10) << "action " << c.action;
    // File 1 is closed again whatever the action.
    EXPECT_EQ(errorOf([] { platform::openFile("SIX.SPR", 'I', 1); }), "");
    platform::closeFile(1);
  }
}

TEST_F(BlockTest, InverseOfColourZeroPaintsFifteenAndXorTwiceRestores) {
  fillScreen(0);
  sprite::saveBlockFile(0, 0, 9, 9, "BLACK.SPR");
  sprite::showBlockFile(200, 200, "BLACK.SPR", 2);
  EXPECT_EQ(platform::getPixel(200, 200), 15);
  EXPECT_EQ(platform::getPixel(209, 209), 15);

  paintPattern(300, 300, 13, 7);
  sprite::saveBlockFile(300, 300, 12, 6, "PATTERN.SPR");
  // A varied background under the whole block, since restoring a single flat colour would prove
  // less.
  paintPattern(50, 50, 40, 40);
  const platform::Frame before = platform::currentFrame();
  sprite::showBlockFile(53, 51, "PATTERN.SPR", 5);
  EXPECT_NE(platform::currentFrame().pixels, before.pixels);
  // XOR with the same block undoes itself, as (a ^ b) ^ b is a, so the whole frame must match and
  // not just the block's area.
  sprite::showBlockFile(53, 51, "PATTERN.SPR", 5);
  EXPECT_EQ(platform::currentFrame().pixels, before.pixels);
}

TEST_F(BlockTest, ArraySizedFromFileLengthAlone) {
  // Files of 7, 8 and 9 bytes, and odd data lengths that need the array
  // rounded up to hold their last byte.
  struct Case {
    std::string file;
    const char* error;
  };
  const std::string onePixel = blockData(1, 1, std::string("\x80\x80\x80\x80", 4));
  const Case cases[] = {
      {memoryImage(""), "Subscript out of range"},
      {memoryImage("\x01"), ""},
      {memoryImage(std::string("\x01\x00", 2)), ""},
      {memoryImage("abc"), ""},
      {memoryImage("abcdefg"), ""},
      {memoryImage(onePixel + "xyz"), ""},
      {memoryImage(onePixel + "x"), ""},
  };
  for (const Case& c : cases) {
    machine.writeFile("ODD.SPR", c.file);
    // Action 0 draws nothing, so these cases test only the loading; most of the files hold no
    // usable width and height.
    EXPECT_EQ(errorOf([] { sprite::showBlockFile(0, 0, "ODD.SPR", 0); }), c.error) << c.file.size() << " bytes";
    platform::closeFile(1);
  }
  fillScreen(0);
  // ODD.SPR still holds the last case, a complete one-pixel block with one extra byte. Its four
  // plane bytes are all 0x80, which makes colour 15.
  sprite::showBlockFile(20, 30, "ODD.SPR", 1);
  EXPECT_EQ(platform::getPixel(20, 30), 15);
}

TEST_F(BlockTest, BadFilesStopWithTheirMessages) {
  struct Case {
    const char* name;
    std::string file;
    const char* error;
  };
  // The first file declares 20 data bytes but carries 8, and the second ends inside the 7-byte
  // header.
  const Case cases[] = {
      {"LONG.SPR", memoryImage(blockData(1, 1, "\x80\x80\x80\x80"), 20), "Bad file mode"},
      {"SHORT.SPR", std::string("\xFD\0\0\0", 4), "Subscript out of range"},
      // Width and height claim far more than the 8 bytes the array holds.
      {"DAMAGED.SPR", memoryImage(blockData(100, 100, "\x80\x80\x80\x80")), "Illegal function call"},
      // The lower-right pixel would leave the screen.
      {"WIDE.SPR", memoryImage(blockData(1, 1, "\x80\x80\x80\x80")), "Illegal function call"},
  };
  for (const Case& c : cases) {
    machine.writeFile(c.name, c.file);
    // Column 640 is one past the right edge, so even a block one pixel wide cannot fit there.
    int16_t x = std::string(c.name) == "WIDE.SPR" ? 640 : 0;
    EXPECT_EQ(errorOf([&] { sprite::showBlockFile(x, 0, c.name, 1); }), c.error) << c.name;
    platform::closeFile(1);
  }
  EXPECT_EQ(errorOf([] { sprite::showBlockFile(0, 0, "MISSING.SPR", 1); }), "File not found");
}

TEST_F(BlockTest, SaveRefusesRectanglesBeyondTheLargestArray) {
  struct Case {
    int16_t width, height;
    const char* error;
  };
  // 640 by 204 pixels need 80 * 204 * 2 + 4 = 32,644 words. One more row needs 32,804, which is
  // past 32,767, the largest int16_t.
  const Case cases[] = {{639, 203, ""}, {639, 204, "Subscript out of range"}, {639, 479, "Subscript out of range"}};
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf([&] { sprite::saveBlockFile(0, 0, c.width, c.height, "BIG.SPR"); }), c.error)
        << c.width << "x" << c.height;
  }
  // The file has the size of the first case, so the two refused saves after it have not replaced
  // or shortened it.
  EXPECT_EQ(machine.readFile("BIG.SPR").size(), 7u + 2 * (80 * 204 * 2 + 4));
}

TEST_F(BlockTest, LoadedArraysAndTablesDrawTheirBlocks) {
  const std::string spare(4, '\0');
  const std::string white = blockData(1, 1, "\x80\x80\x80\x80") + spare;   // colour 15
  const std::string blue = blockData(1, 1, std::string("\x80\0\0\0", 4)) + spare;  // colour 1
  machine.writeFile("TWO.SPR", memoryImage(white + blue));

  // Six words by two blocks. A block here is 8 bytes plus 4 spare, or 6 words, so the second one
  // begins exactly at table(0, 1), where its width of 1 is read back.
  sprite::BlockTable table(5, 1);
  sprite::loadBlockTable("TWO.SPR", table);
  EXPECT_EQ(table(0, 1), 1);
  sprite::putTableBlock(10, 10, 0, table, 1);
  sprite::putTableBlock(11, 10, 1, table, 1);
  // Action 0 must leave the pixel at 0, although the same block has just drawn colour 1 beside it.
  sprite::putTableBlock(12, 10, 1, table, 0);
  EXPECT_EQ(platform::getPixel(10, 10), 15);
  EXPECT_EQ(platform::getPixel(11, 10), 1);
  EXPECT_EQ(platform::getPixel(12, 10), 0);
  EXPECT_EQ(errorOf([&] { sprite::putTableBlock(0, 0, 2, table, 1); }), "Subscript out of range");

  sprite::BlockArray array(0, 11);
  sprite::loadBlockArray("TWO.SPR", array);
  // In the flat array the second block starts at word 6, because the 24 data bytes are stored as
  // one run of 12 words.
  EXPECT_EQ(array[6], 1);

  // Loads never pass the end of the caller's array, draws never read past it.
  sprite::BlockArray small(0, 4);
  // Bounds 0 to 4 hold 5 words, too few for the 12 in the file; the table below holds only 3.
  EXPECT_EQ(errorOf([&] { sprite::loadBlockArray("TWO.SPR", small); }), "Subscript out of range");
  sprite::BlockTable narrow(2, 0);
  EXPECT_EQ(errorOf([&] { sprite::loadBlockTable("TWO.SPR", narrow); }), "Subscript out of range");
  machine.writeFile("DAMAGED.SPR", memoryImage(blockData(64, 64, "")));
  // Two words take just the width and height, so the load succeeds and the missing 64 by 64 pixels
  // come to light only when the block is drawn.
  sprite::BlockTable damaged(1, 0);
  sprite::loadBlockTable("DAMAGED.SPR", damaged);
  EXPECT_EQ(errorOf([&] { sprite::putTableBlock(0, 0, 0, damaged, 1); }), "Illegal function call");
}

}  // namespace
