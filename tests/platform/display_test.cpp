// The display door: the change count moves on every write to what the
// display shows and on nothing else; the frame and its colours as shown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace {

// Drives the display through the platform's free functions and reads it back through
// displayChanges, currentFrame, shownColours and textLines. The fixture's tests start in mode 12
// on a new machine. The later tests build their own machine: one scripts typed keys to compare the
// prompt's real reading with what promptEntryValue and isOneNumber say of the same line, the other
// reads printed messages back as text lines.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::setScreenMode(12); }
  // Built with the fixture object, so it exists before SetUp sets the mode.
  testsupport::Machine machine;
};

struct CountCase {
  std::string call;
  std::function<void()> run;
  // Whether the count must differ after the call; by how much is not checked.
  bool moves;
};

TEST_F(DisplayTest, TheChangeCountMovesOnEveryWriteAndOnNothingElse) {
  // Captured before the cases run, so that putBlock finds a width and height at the front of the
  // block. The lambdas hold it by reference.
  std::vector<int16_t> block(64, 0);
  platform::captureBlock(0, 0, 3, 3, block, 0);
  // The cases share one machine and run in order: "mode change" ends in mode 12, which is what
  // makes the next case a repeat of the current mode. A pixel off the screen still counts as a
  // write.
  const std::vector<CountCase> cases = {
      {"setPixel", [] { platform::setPixel(1, 1, 4); }, true},
      {"setPixel off screen", [] { platform::setPixel(-1, 1, 4); }, true},
      {"drawLine", [] { platform::drawLine(0, 0, 9, 9, 2); }, true},
      {"drawOutline", [] { platform::drawOutline(std::vector<platform::ScreenPoint>{{0, 0}, {9, 0}, {9, 9}}, 2); }, true},
      {"redrawOutline", [] { platform::redrawOutline(5); }, true},
      {"fillBox", [] { platform::fillBox(0, 0, 9, 9, 3); }, true},
      {"floodFill", [] { platform::floodFill(100, 100, 5, 6); }, true},
      {"putBlock", [&] { platform::putBlock(20, 20, block, 0, platform::PutAction::xorWith); }, true},
      {"printText", [] { platform::printText("A", false); }, true},
      {"clearScreen", [] { platform::clearScreen(); }, true},
      {"setPaletteEntry", [] { platform::setPaletteEntry(1, 63); }, true},
      {"DAC entry", [] { for (int v : {0x3C8, 0x3C9, 0x3C9, 0x3C9}) platform::portOut(static_cast<int16_t>(v), 1); }, true},
      {"display start", [] { platform::portOut(0x3D4, 0x0C); platform::portOut(0x3D5, 1); }, true},
      {"mode change", [] { platform::setScreenMode(0); platform::setScreenMode(12); }, true},
      {"the same mode again", [] { platform::setScreenMode(12); }, false},
      {"getPixel", [] { platform::getPixel(1, 1); }, false},
      {"captureBlock", [&] { platform::captureBlock(0, 0, 3, 3, block, 0); }, false},
      {"DAC read", [] { platform::portOut(0x3C7, 1); platform::portIn(0x3C9); }, false},
      {"input status", [] { platform::portIn(0x3DA); }, false},
      {"the door's readers", [] { platform::currentFrame(); platform::shownColours(); platform::textLines(); }, false},
  };
  for (const CountCase& c : cases) {
    // Taken anew for each case, so moves made by earlier cases do not count.
    const uint64_t before = platform::displayChanges();
    c.run();
    EXPECT_EQ(platform::displayChanges() != before, c.moves) << c.call;
  }
}

TEST_F(DisplayTest, ShownColoursAreDacEntriesZeroToFifteenInEightBits) {
  // Red is the low byte, green the next, blue the third, each 0 to 63. Scaled to eight bits, 63
  // gives 255 and 21 gives 21 * 255 / 63 = 85.
  platform::setPaletteEntry(1, 63 + 256 * 0 + 65536 * 21);
  const std::array<platform::Rgb, 16> colours = platform::shownColours();
  EXPECT_EQ(colours[1].red, 255);
  EXPECT_EQ(colours[1].green, 0);
  EXPECT_EQ(colours[1].blue, 85);
  EXPECT_EQ(colours[15].red, 255);  // the standard white, 63
}

TEST_F(DisplayTest, TheTextModeFrameIsItsCellsThroughTheFont) {
  platform::setScreenMode(0);
  platform::setTextColor(14, 1);
  platform::printText("A", false);
  const platform::Frame frame = platform::currentFrame();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 400);
  int ink = 0, paper = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t pixel = frame.pixels[static_cast<size_t>(y) * 640 + x];
      ink += pixel == 14;
      paper += pixel == 1;
    }
  }
  EXPECT_GT(ink, 10);
  // A cell is 8 by 16 pixels, 128 in all, so this sum rules out a third attribute in it.
  EXPECT_EQ(ink + paper, 128);
  EXPECT_EQ(frame.pixels[8], 0);  // the next cell: blank on black
}

}  // namespace

namespace {

// The prompt's reading of a line, as the door tells it, against the prompt
// itself: where the door says the prompt asks again, it takes the 7 typed
// after.
TEST(PromptEntryValue, ReadsALineAsThePromptDoes) {
  struct Case {
    const char* line;
    bool oneNumber;
  } cases[] = {
      {"45", true},      {" -10 ", true},    {"", false},      {"   ", false},        {"2.5", true},
      {"3.5", true},     {"1e2", true},      {"32767", true},  {"32768", true},      {"-32768.4", true},
      {"-32769", true},  {"4 5", false},     {"x", false},     {"45x", false},       {"+", false},
      {"1d3", true},     {".5", true},       {"99999999999", true},
  };
  for (const Case& c : cases) {
    // A new machine for each line, so no keys are left over from the one before.
    testsupport::Machine machine;
    machine.host.keys = std::string(c.line) + "\r7\r";
    int16_t read = -1;
    ASSERT_EQ(machine.run([&] { read = platform::inputNumber("A"); }), 0) << c.line;
    // No value means the prompt asks again, so 7 stands in for it: "4 5" gives 7 on both sides.
    EXPECT_EQ(platform::promptEntryValue(c.line).value_or(7), read) << '"' << c.line << '"';
    // Tells form, not range: 99999999999 is one number though no int16_t holds it.
    EXPECT_EQ(platform::isOneNumber(c.line), c.oneNumber) << '"' << c.line << '"';
  }
}

TEST(PrintMessageLine, PrintsAtTheCursorAndEndsTheLine) {
  testsupport::Machine machine;
  const uint64_t before = platform::displayChanges();
  platform::printMessageLine("Press any key");
  platform::printMessageLine("again");
  EXPECT_NE(platform::displayChanges(), before);
  const std::vector<std::string> lines = platform::textLines();
  // Stops the test here if lines are lacking, since the checks below index them.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Press any key");
  EXPECT_EQ(lines[1], "again");
}

}  // namespace
