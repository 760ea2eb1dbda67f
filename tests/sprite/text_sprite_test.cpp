/*
 * Checks sprites kept as text: pixels are read off the screen into a file, loaded into an array of
 * lines, and drawn back in a dissolve. Entries 0 and 1 of the array hold the width and height,
 * each one less than the number of columns or rows, and the rows follow from entry 2. The tests
 * give the screen or the array known contents, then look at file bytes, entries or pixels. The
 * shared test machine supplies the folder, the trace of waits and the clock, and errors are
 * compared by their message.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"
#include "sprite/sprite.h"
#include "support/machine.h"

namespace {

using testsupport::errorOf;

// The length is given because the text starts with a zero byte: 1 + 15 letters and blanks + 1 + 2
// for the line end make 19.
const std::string kHeaderLine = std::string("\0QEL sprite data\x1B\r\n", 19);

std::string line(const std::string& bytes) { return std::string(1, '\0') + bytes + "\r\n"; }

class TextSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.useTempDir();
    platform::setScreenMode(12);
  }
  // Top row colours 0, 1, 15; bottom row 3, 3, 3; at (10, 20).
  void paintExample() {
    platform::fillBox(0, 0, 639, 479, 7);
    // In the file each pixel is one character, 'd' plus its colour, so 0, 1, 15 are saved as "des"
    // and 3 as "g".
    const int16_t colours[2][3] = {{0, 1, 15}, {3, 3, 3}};
    for (int16_t row = 0; row < 2; ++row)
      for (int16_t column = 0; column < 3; ++column) platform::setPixel(10 + column, 20 + row, colours[row][column]);
  }
  int waits() {
    int count = 0;
    std::istringstream lines(machine.trace.str());
    for (std::string l; std::getline(lines, l);) count += l.find(" wait ") != std::string::npos;
    return count;
  }

  testsupport::Machine machine;
};

TEST_F(TextSpriteTest, SaveWritesTheExampleByteForByteAndFlushesIt) {
  paintExample();
  sprite::saveTextSprite(10, 20, 2, 1, "EXAMPLE.TXT");
  // On disk already, while file 1 is still open.
  EXPECT_EQ(machine.readFile("EXAMPLE.TXT"), kHeaderLine + line(" 2") + line(" 1") + line("des") + line("ggg"));
  // The refusal is the evidence that file 1 is still open, so the bytes read above were flushed
  // and not written by a close.
  EXPECT_EQ(errorOf([] { platform::openFile("OTHER.TXT", 'O', 1); }), "File already open");
}

TEST_F(TextSpriteTest, SaveWritesSignedSizesAndOffScreenPixels) {
  struct Case {
    int16_t x, y, w, h;
    std::string expected;
  };
  // A size of -1 means no rows or no columns, though a width of -1 still writes an empty line per
  // row. From (638, 479) two columns and the second row lie off the screen; those pixels read as
  // -1 and become 'c', the character before 'd'.
  const Case cases[] = {
      {10, 20, 2, -1, kHeaderLine + line(" 2") + line("-1")},
      {10, 20, -1, 1, kHeaderLine + line("-1") + line(" 1") + line("") + line("")},
      {638, 479, 3, 1, kHeaderLine + line(" 3") + line(" 1") + line("kkcc") + line("cccc")},
      {10, 20, 10, 0, kHeaderLine + line(" 10") + line(" 0") + line("deskkkkkkkk")},
  };
  paintExample();
  for (const Case& c : cases) {
    // Each save leaves file 1 open, so the next one in this loop also shows that a save can follow
    // another.
    sprite::saveTextSprite(c.x, c.y, c.w, c.h, "SIZES.TXT");
    EXPECT_EQ(machine.readFile("SIZES.TXT"), c.expected) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST_F(TextSpriteTest, LoadReadsEveryRowThatWasSaved) {
  paintExample();
  sprite::saveTextSprite(10, 20, 2, 1, "EXAMPLE.TXT");
  sprite::TextSpriteLines lines(0, 3);
  sprite::loadTextSprite("EXAMPLE.TXT", lines);
  EXPECT_EQ(lines[0], " 2");
  EXPECT_EQ(lines[1], " 1");
  EXPECT_EQ(lines[2], "des");
  EXPECT_EQ(lines[3], "ggg");
  // File 1 stays open after a load too.
  EXPECT_EQ(errorOf([] { platform::openFile("OTHER.TXT", 'O', 1); }), "File already open");
}

TEST_F(TextSpriteTest, DissolveDrawsWhatWasSavedWithTwentyFiveWaits) {
  paintExample();
  sprite::saveTextSprite(10, 20, 2, 1, "EXAMPLE.TXT");
  sprite::TextSpriteLines lines(0, 3);
  sprite::loadTextSprite("EXAMPLE.TXT", lines);
  // Wipes the painted example, so that only the dissolve can bring its pixels back.
  platform::fillBox(0, 0, 639, 479, 7);
  sprite::dissolveTextSprite(100, 200, lines, 1000);
  // The block starts one pixel up and left of (100, 200), so the 7s around the sprite show that
  // nothing is drawn past those edges.
  const int16_t expected[3][5] = {{7, 7, 7, 7, 7}, {7, 0, 1, 15, 7}, {7, 3, 3, 3, 7}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 5; ++column)
      EXPECT_EQ(platform::getPixel(static_cast<int16_t>(99 + column), static_cast<int16_t>(199 + row)),
                expected[row][column])
          << column << "," << row;
  EXPECT_EQ(waits(), 25);
  EXPECT_EQ(machine.host.clock, 25000u);
}

// Records, at every wait, the pixels of a region that changed since the last.
class PassRecorder : public testsupport::TestHost {
 public:
  // A wait ends a pass, so what has newly turned colour 9 belongs to the pass just drawn. The scan
  // goes row by row, which fixes the order of the pairs, and the base call keeps the normal
  // waiting.
  void sleepUntil(uint64_t deadline) override {
    std::vector<std::pair<int, int>> drawn;
    for (int row = 0; row < 10; ++row)
      for (int column = 0; column < 10; ++column)
        if (platform::getPixel(static_cast<int16_t>(300 + column), static_cast<int16_t>(100 + row)) == 9 &&
            !seen[row][column]) {
          seen[row][column] = true;
          drawn.emplace_back(column, row);
        }
    passes.push_back(drawn);
    TestHost::sleepUntil(deadline);
  }
  std::array<std::array<bool, 10>, 10> seen{};
  std::vector<std::vector<std::pair<int, int>>> passes;
};

TEST_F(TextSpriteTest, EachPassDrawsOneSpiralPositionOfEveryCell) {
  const std::pair<int, int> spiral[25] = {
      {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4},
      {0, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {2, 2},
  };
  sprite::TextSpriteLines lines(0, 11);
  lines[0] = " 9";
  lines[1] = " 9";
  for (int row = 0; row < 10; ++row) lines[row + 2] = std::string(10, 'm');  // colour 9
  PassRecorder recorder;
  platform::attachHost(recorder);
  sprite::dissolveTextSprite(300, 100, lines, 10);
  // The recorder is local to this test, so the fixture's host is put back before it goes away.
  platform::attachHost(machine.host);

  ASSERT_EQ(recorder.passes.size(), 25u);
  for (int pass = 0; pass < 25; ++pass) {
    auto [c, d] = spiral[pass];
    // The 10 x 10 sprite is four cells of 5 x 5, each drawn at the same position per pass. The
    // sixth pass, at {4, 1}, adds (4, 1), (9, 1), (4, 6) and (9, 6).
    const std::vector<std::pair<int, int>> expected = {{c, d}, {c + 5, d}, {c, d + 5}, {c + 5, d + 5}};
    EXPECT_EQ(recorder.passes[pass], expected) << "pass " << pass + 1;
  }
}

TEST_F(TextSpriteTest, EmptySizesDrawNothingButStillWait) {
  struct Case {
    const char* w;
    const char* h;
  };
  // One negative size is enough to draw nothing, whatever the other one is. The four cases wait 25
  // times each, which gives the 100 below.
  for (const Case& c : {Case{" 5", "-1"}, Case{"-1", " 5"}, Case{"", "-2"}, Case{"-3", "-3"}}) {
    sprite::TextSpriteLines lines(0, 8);
    lines[0] = c.w;
    lines[1] = c.h;
    for (int i = 2; i <= 8; ++i) lines[i] = "ssssss";
    platform::fillBox(0, 0, 639, 479, 7);
    const platform::Frame before = platform::currentFrame();
    sprite::dissolveTextSprite(0, 0, lines, 1);
    EXPECT_EQ(platform::currentFrame().pixels, before.pixels) << "w '" << c.w << "', h '" << c.h << "'";
  }
  EXPECT_EQ(waits(), 100);
}

TEST_F(TextSpriteTest, SizesWithNoNumberInThemAreZero) {
  // Tabs, line ends and a leading 1Ah hold no number item: 0, not the
  // number reader's "Input past end of file".
  for (const char* size : {"\t", " \t ", "\r\n", "\x1A", "\t\x1A 7"}) {
    sprite::TextSpriteLines lines(0, 2);
    lines[0] = size;
    lines[1] = size;
    // Sizes of 0 mean one column and one row, so this single character must appear as colour 15.
    // Had the 7 after the 1Ah been read, this short row would not do.
    lines[2] = "s";
    platform::fillBox(0, 0, 639, 479, 7);
    EXPECT_EQ(errorOf([&] { sprite::dissolveTextSprite(4, 4, lines, 1); }), "") << "size '" << size << "'";
    EXPECT_EQ(platform::getPixel(4, 4), 15) << "size '" << size << "'";
  }
  // A 0x00 keeps the blanks after it: a height field of one tab is read as 0.
  machine.writeFile("SPRITE.TXT", kHeaderLine + line("\t") + line("\t") + line("s"));
  sprite::TextSpriteLines lines(0, 3);
  EXPECT_EQ(errorOf([&] { sprite::loadTextSprite("SPRITE.TXT", lines); }), "");
  EXPECT_EQ(lines[1], "\t");
  EXPECT_EQ(lines[2], "s");
}

TEST_F(TextSpriteTest, DissolvePassesOffScreenColourAndStopsOnShortRows) {
  sprite::TextSpriteLines lines(0, 2);
  lines[0] = " 1";
  lines[1] = " 0";
  lines[2] = "cs";  // colour -1 then 15
  platform::fillBox(0, 0, 639, 479, 7);
  sprite::dissolveTextSprite(4, 4, lines, 1);
  EXPECT_EQ(platform::getPixel(4, 4), 7);
  EXPECT_EQ(platform::getPixel(5, 4), 15);

  // The width asks for two characters and the row has one. Further down, a height of 1 asks for
  // entry 3 of an array that ends at 2.
  lines[2] = "s";
  EXPECT_EQ(errorOf([&] { sprite::dissolveTextSprite(4, 4, lines, 1); }), "Illegal function call");
  lines[1] = " 1";
  lines[2] = "ss";
  EXPECT_EQ(errorOf([&] { sprite::dissolveTextSprite(4, 4, lines, 1); }), "Subscript out of range");
}

TEST_F(TextSpriteTest, LoadChecksOnlyTheHeaderLine) {
  struct Case {
    std::string file;
    std::vector<std::string> entries;  // entries 0.. after the load
    const char* error;
  };
  const std::vector<std::string> untouched = {"a", "b", "c", "d"};
  // A wrong header leaves the entries alone and raises no error. A file that ends early keeps what
  // was already read: with height 1 and one row, "de" is stored before the error. Height 2 needs
  // entries 2 to 4, one more than the array has.
  const Case cases[] = {
      // No 0x00 before the header: 0x00 bytes are dropped anyway.
      {"QEL sprite data\x1B\r\n" + line(" 1") + line(" 0") + line("de"), {" 1", " 0", "de", "d"}, ""},
      {std::string("\0QEL sprite data\x1Bx\r\n", 20) + line(" 1") + line(" 0") + line("de"), untouched, ""},
      {std::string("\0QEL sprite dat\x1B\r\n", 18) + line(" 1") + line(" 0") + line("de"), untouched, ""},
      {"", untouched, "Input past end of file"},
      {kHeaderLine + line(" 1") + line(" 1") + line("de"), {" 1", " 1", "de", "d"}, "Input past end of file"},
      {kHeaderLine + line(" 1") + line("-1"), {" 1", "-1", "c", "d"}, ""},
      {kHeaderLine + line(" 1") + line(" 0.5") + line("de"), {" 1", " 0.5", "de", "d"}, ""},  // 0.5 rounds to 0
      {kHeaderLine + line(" 1") + line(" 2") + line("de") + line("fg") + line("hi"), untouched,
       "Subscript out of range"},
  };
  for (const Case& c : cases) {
    machine.writeFile("SPRITE.TXT", c.file);
    sprite::TextSpriteLines lines(0, 3);
    for (int i = 0; i < 4; ++i) lines[i] = untouched[i];
    EXPECT_EQ(errorOf([&] { sprite::loadTextSprite("SPRITE.TXT", lines); }), c.error) << c.file;
    // After a subscript error the entries are not compared, so the list given in that case is only
    // a filler.
    if (std::string(c.error) != "Subscript out of range") {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i], c.entries[i]) << "entry " << i << " of " << c.file;
    }
  }
  sprite::TextSpriteLines lines(0, 1);
  EXPECT_EQ(errorOf([&] { sprite::loadTextSprite("MISSING.TXT", lines); }), "File not found");
}

}  // namespace
